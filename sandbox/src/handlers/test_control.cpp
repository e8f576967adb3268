// The loopback control route of the tests (only with --test-control). JSON in, JSON out;
// documented in sandbox/README.md.
#include "handlers/common.hpp"
#include "handlers/handlers.hpp"
#include "store/catalog_store.hpp"
#include "store/document_store.hpp"
#include "store/log_store.hpp"
#include "text.hpp"

namespace norvek::sandbox::handlers {
namespace {

json documentJson(SQLite::Database& db, const Document& d, bool full) {
  json j = {{"NCODFACTURA", d.id},
            {"companyId", d.companyId},
            {"origin", d.origin},
            {"kind", d.kind},
            {"docType", d.docType},
            {"series", d.series},
            {"number", d.number},
            {"CNUMFACTURA", d.cnumfactura},
            {"estado", d.estado},
            {"annulled", d.annulled},
            {"fecha", d.fecha},
            {"customerId", d.customerId},
            {"customerName", d.customerName},
            {"customerDocNumber", d.customerDocNumber},
            {"customerAddress", d.customerAddress},
            {"customerPhone", d.customerPhone},
            {"sellerName", d.sellerName},
            {"warehouseId", d.warehouseId ? json(*d.warehouseId) : json()},
            {"cashRegisterId", d.cashRegisterId ? json(*d.cashRegisterId) : json()},
            {"nroCaja", d.nroCaja},
            {"total", d.total},
            {"paymentType", d.paymentTypeText},
            {"paymentDesc", d.paymentDesc},
            {"bookedOnRegister", d.bookedOnRegister}};
  if (!full) return j;
  json lines = json::array();
  for (const auto& l : document_store::lines(db, d.id)) {
    lines.push_back({{"item", l.item},
                     {"productId", l.productId},
                     {"descripcion", l.descripcion},
                     {"cantidad", l.cantidad},
                     {"precioUnit", l.precioUnit},
                     {"total", l.total}});
  }
  j["lines"] = lines;
  json parts = json::array();
  for (const auto& [tipo, monto] : document_store::paymentParts(db, d.id)) {
    parts.push_back({{"tipo", tipo}, {"monto", monto}});
  }
  j["paymentParts"] = parts;
  if (auto p = document_store::payment(db, d.id)) {
    j["payment"] = {{"NPAGOTOTAL", p->npagototal},
                    {"NMONTOVENTA", p->nmontoventa},
                    {"NVUELTO", p->nvuelto},
                    {"NCAJA", p->ncaja}};
  }
  json kardex = json::array();
  for (const auto& k : document_store::kardexOfDocument(db, d.id)) {
    kardex.push_back({{"CMOVIMIENTO", k.cmovimiento},
                      {"NCODPRODUCTO", k.productId},
                      {"NCODPRODUCTOBASE", k.baseProductId},
                      {"NCODALMACEN", k.warehouseId},
                      {"NINGRESO", k.ingreso},
                      {"NSALIDA", k.salida},
                      {"NSTOCKANTERIOR", k.stockAnterior},
                      {"NSTOCKACTUAL", k.stockActual}});
  }
  j["kardex"] = kardex;
  return j;
}

std::optional<std::string> settingValue(const json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end()) return std::nullopt;
  if (it->is_null()) return std::string();
  if (!it->is_string()) throw Rechazo(std::string("El campo ") + key + " debe ser texto o null.");
  return it->get<std::string>();
}

Fault faultFrom(const json& body) {
  Fault f;
  auto kind = Faults::kindFromName(textField(body, "kind", false));
  if (!kind) throw Rechazo("kind debe ser busy, drop, delay, status o malformed.");
  f.kind = *kind;
  f.route = normalisePath(textField(body, "route", false));
  f.procedure = optionalText(body, "procedure").value_or("");
  f.count = body.value("count", 1);
  f.status = body.value("status", 500);
  f.delayMs = body.value("delayMs", 0);
  f.afterCommit = body.value("afterCommit", false);
  if (f.count < 1 || f.status < 100 || f.status > 599 || f.delayMs < 0 || f.delayMs > 600000) {
    throw Rechazo("count, status o delayMs fuera de rango.");
  }
  return f;
}
}  // namespace

Response testControl(App& app, const Request& req) {
  json body = req.body.empty() ? json::object() : parseBody(req);
  for (const auto& [k, v] : req.query) body.emplace(k, v);  // GET ?service=login and the like
  const std::string route = req.path.substr(std::string("/__test").size());
  auto ok = [](json extra = json::object()) {
    extra["ok"] = true;
    return jsonResponse(extra);
  };
  auto intArg = [&](const char* key) -> std::int64_t {
    auto text = textOrNumberField(body, key);
    auto n = parseInteger(text);
    if (!n) throw Rechazo(std::string("El campo ") + key + " debe ser un número entero.");
    return *n;
  };

  if (route == "/reset") {
    app.faults().clear();
    app.db().reset();
    app.forgetCompanies();
    return ok();
  }
  if (route == "/fault") {
    app.faults().arm(faultFrom(body));
    return ok({{"faults", app.faults().list()}});
  }
  if (route == "/faults") return ok({{"faults", app.faults().list()}});
  if (route == "/faults/clear") {
    app.faults().clear();
    return ok();
  }
  if (route == "/emission/busy" || route == "/emission/drop") {
    Fault f;
    f.kind = route == "/emission/busy" ? FaultKind::Busy : FaultKind::DropAfterCommit;
    f.route = "/Norvek/EmitirV3";
    f.count = body.value("count", 1);
    if (f.count < 1) throw Rechazo("count debe ser al menos 1.");
    app.faults().arm(f);
    return ok({{"faults", app.faults().list()}});
  }
  if (route == "/print-jobs") {
    std::string printer = optionalText(body, "printer").value_or("");
    return ok({{"items", app.db().with([&](SQLite::Database& db) {
                  return log_store::printJobs(db, printer);
                })}});
  }
  if (route == "/relay-pings") {
    return ok(
        {{"items", app.db().with([](SQLite::Database& db) { return log_store::relayPings(db); })}});
  }
  if (route == "/events") {
    std::string service = optionalText(body, "service").value_or("");
    return ok({{"items", app.db().with([&](SQLite::Database& db) {
                  return log_store::events(db, service);
                })}});
  }
  if (route == "/documents") {
    int limit = static_cast<int>(body.contains("limit") ? intArg("limit") : 50);
    return app.db().with([&](SQLite::Database& db) {
      json items = json::array();
      for (const auto& d : document_store::recent(db, limit))
        items.push_back(documentJson(db, d, false));
      return ok({{"items", items}, {"count", document_store::documentCount(db)}});
    });
  }
  if (route == "/document") {
    std::int64_t id = intArg("id");
    return app.db().with([&](SQLite::Database& db) {
      auto d = document_store::byId(db, id);
      if (!d) return jsonResponse({{"ok", false}, {"error", "no existe"}}, 404);
      return ok({{"document", documentJson(db, *d, true)}});
    });
  }
  if (route == "/stock") {
    std::int64_t product = intArg("product");
    std::int64_t warehouse = body.contains("warehouse") ? intArg("warehouse") : 1;
    return app.db().with([&](SQLite::Database& db) {
      return ok({{"product", product},
                 {"warehouse", warehouse},
                 {"stock", catalog_store::stock(db, product, warehouse)}});
    });
  }
  if (route == "/company") {
    std::string code = optionalText(body, "code").value_or("DEMO");
    std::optional<int> limit;
    if (body.contains("emissionLimit")) limit = static_cast<int>(intArg("emissionLimit"));
    auto hoursOpen = settingValue(body, "hoursOpen");
    auto hoursClose = settingValue(body, "hoursClose");
    for (const auto& h : {hoursOpen, hoursClose}) {
      if (h && !h->empty() && !parseHourMinute(*h)) throw Rechazo("Las horas van como HH:MM.");
    }
    return app.db().with([&](SQLite::Database& db) {
      auto c = company_store::byCode(db, code);
      if (!c) return jsonResponse({{"ok", false}, {"error", "empresa no encontrada"}}, 404);
      company_store::updateSettings(db, c->id, hoursOpen, hoursClose,
                                    settingValue(body, "rule_codigo_barra"),
                                    settingValue(body, "rule_stock_obligatorio"),
                                    settingValue(body, "rule_notificaciones"), limit);
      app.forgetCompanies();
      return ok();
    });
  }
  return jsonResponse({{"ok", false}, {"error", "ruta de control desconocida"}}, 404);
}

}  // namespace norvek::sandbox::handlers
