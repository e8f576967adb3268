// The loopback control route of the tests (only with --test-control). JSON in, JSON out;
// documented in sandbox/README.md.
#include <regex>

#include "handlers/common.hpp"
#include "handlers/handlers.hpp"
#include "store/catalog_store.hpp"
#include "store/document_store.hpp"
#include "store/log_store.hpp"
#include "text.hpp"

namespace norvek::sandbox::handlers {
namespace {

// Lets tests inspect and steer the running service: arm faults, read logs and documents, move a
// sale in time, change company settings or reset everything. test_control merges body and query
// into one JSON object, strips the route prefix and walks a chain of exact route comparisons,
// where the first match returns. Faults go into the list that app.faults() keeps, while stored
// data is reached through app.db().with. The helpers above it shape documents for output and check
// input, throwing Refusal on bad values.
json document_json(SQLite::Database& db, const Document& d, bool full) {
  // An unset warehouse or cash register becomes JSON null, so both keys are present in the short
  // and the full form alike.
  json j = {{"NCODFACTURA", d.id},
            {"companyId", d.company_id},
            {"origin", d.origin},
            {"kind", d.kind},
            {"docType", d.doc_type},
            {"series", d.series},
            {"number", d.number},
            {"CNUMFACTURA", d.cnumfactura},
            {"estado", d.estado},
            {"annulled", d.annulled},
            {"fecha", d.fecha},
            {"customerId", d.customer_id},
            {"customerName", d.customer_name},
            {"customerDocNumber", d.customer_doc_number},
            {"customerAddress", d.customer_address},
            {"customerPhone", d.customer_phone},
            {"sellerName", d.seller_name},
            {"warehouseId", d.warehouse_id ? json(*d.warehouse_id) : json()},
            {"cashRegisterId", d.cash_register_id ? json(*d.cash_register_id) : json()},
            {"nroCaja", d.nro_caja},
            {"total", d.total},
            {"paymentType", d.payment_type_text},
            {"paymentDesc", d.payment_desc},
            {"bookedOnRegister", d.booked_on_register}};
  // The short form stops here, which spares the list route the extra queries for lines, payments
  // and kardex that each document would cost.
  if (!full) return j;
  json lines = json::array();
  for (const auto& l : document_store::lines(db, d.id)) {
    lines.push_back({{"item", l.item},
                     {"productId", l.product_id},
                     {"descripcion", l.descripcion},
                     {"cantidad", l.cantidad},
                     {"precioUnit", l.precio_unit},
                     {"total", l.total}});
  }
  j["lines"] = lines;
  json parts = json::array();
  for (const auto& [tipo, monto] : document_store::payment_parts(db, d.id)) {
    parts.push_back({{"tipo", tipo}, {"monto", monto}});
  }
  j["paymentParts"] = parts;
  // The payment key is left out when no payment is stored, whereas lines, paymentParts and kardex
  // are present even when empty, as arrays of length zero.
  if (auto p = document_store::payment(db, d.id)) {
    j["payment"] = {{"NPAGOTOTAL", p->npagototal},
                    {"NMONTOVENTA", p->nmontoventa},
                    {"NVUELTO", p->nvuelto},
                    {"NCAJA", p->ncaja}};
  }
  json kardex = json::array();
  for (const auto& k : document_store::kardex_of_document(db, d.id)) {
    kardex.push_back({{"CMOVIMIENTO", k.cmovimiento},
                      {"NCODPRODUCTO", k.product_id},
                      {"NCODPRODUCTOBASE", k.base_product_id},
                      {"NCODALMACEN", k.warehouse_id},
                      {"NINGRESO", k.ingreso},
                      {"NSALIDA", k.salida},
                      {"NSTOCKANTERIOR", k.stock_anterior},
                      {"NSTOCKACTUAL", k.stock_actual}});
  }
  j["kardex"] = kardex;
  return j;
}

// Keeps three cases apart for update_settings: a missing key gives nullopt, an explicit null gives
// an empty string, and a text is passed as it is. Any other JSON type is refused, so a number or
// boolean is not converted silently.
std::optional<std::string> setting_value(const json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end()) return std::nullopt;
  if (it->is_null()) return std::string();
  if (!it->is_string()) throw Refusal(std::string("El campo ") + key + " debe ser texto o null.");
  return it->get<std::string>();
}

// Builds a fault from the request. Fields left out fall back to a single shot (count 1), status
// 500, no delay and afterCommit false; a body with just kind and route is therefore enough.
Fault fault_from(const json& body) {
  Fault f;
  auto kind = Faults::kind_from_name(text_field(body, "kind", false));
  if (!kind) throw Refusal("kind debe ser busy, drop, delay, status o malformed.");
  f.kind = *kind;
  f.route = normalise_path(text_field(body, "route", false));
  f.procedure = optional_text(body, "procedure").value_or("");
  f.count = body.value("count", 1);
  f.status = body.value("status", 500);
  f.delay_ms = body.value("delayMs", 0);
  f.after_commit = body.value("afterCommit", false);
  // Checked once for all kinds, even where a kind might not use the field: status must lie in 100
  // to 599 and the delay in 0 to 600000 ms, both ends included. The caller arms the fault after
  // this returns, so a refused one leaves the list unchanged.
  if (f.count < 1 || f.status < 100 || f.status > 599 || f.delay_ms < 0 || f.delay_ms > 600000) {
    throw Refusal("count, status o delayMs fuera de rango.");
  }
  return f;
}
}  // namespace

Response test_control(App& app, const Request& req) {
  // A request without a body starts from an empty object, so that GET routes can be fed from the
  // query alone.
  json body = req.body.empty() ? json::object() : parse_body(req);
  // emplace does not replace an existing key, so the body wins: {"id": 5} sent with ?id=7 yields
  // 5.
  for (const auto& [k, v] : req.query) body.emplace(k, v);  // GET ?service=login and the like
  // Relies on the path starting with the prefix: "/__test/reset" becomes "/reset". A path shorter
  // than the prefix would make substr throw.
  const std::string route = req.path.substr(std::string("/__test").size());
  // Sets ok last, so it is true whatever the extra fields contain.
  auto ok = [](json extra = json::object()) {
    extra["ok"] = true;
    return json_response(extra);
  };
  // Accepts a JSON number or a text, because values merged from the query string arrive as text. A
  // value that does not parse is refused by name.
  auto int_arg = [&](const char* key) -> std::int64_t {
    auto text = text_or_number_field(body, key);
    auto n = parse_integer(text);
    if (!n) throw Refusal(std::string("El campo ") + key + " debe ser un número entero.");
    return *n;
  };

  if (route == "/reset") {
    app.faults().clear();
    app.db().reset();
    // Comes after the database reset, as it also follows the update in /company. The other way
    // round, a request handled on another thread in between could bring old company data back.
    app.forget_companies();
    return ok();
  }
  if (route == "/fault") {
    app.faults().arm(fault_from(body));
    return ok({{"faults", app.faults().list()}});
  }
  if (route == "/faults") return ok({{"faults", app.faults().list()}});
  if (route == "/faults/clear") {
    app.faults().clear();
    return ok();
  }
  // Shortcuts for the emission route, differing just in the kind of fault. They bypass fault_from,
  // hence their own check of count; the remaining fields keep the defaults of Fault.
  if (route == "/emission/busy" || route == "/emission/drop") {
    Fault f;
    f.kind = route == "/emission/busy" ? FaultKind::kBusy : FaultKind::kDropAfterCommit;
    f.route = "/Norvek/EmitirV3";
    f.count = body.value("count", 1);
    if (f.count < 1) throw Refusal("count debe ser al menos 1.");
    app.faults().arm(f);
    return ok({{"faults", app.faults().list()}});
  }
  if (route == "/print-jobs") {
    std::string printer = optional_text(body, "printer").value_or("");
    return ok({{"items", app.db().with([&](SQLite::Database& db) {
                  return log_store::print_jobs(db, printer);
                })}});
  }
  if (route == "/relay-pings") {
    return ok({{"items",
                app.db().with([](SQLite::Database& db) { return log_store::relay_pings(db); })}});
  }
  if (route == "/events") {
    std::string service = optional_text(body, "service").value_or("");
    return ok({{"items", app.db().with([&](SQLite::Database& db) {
                  return log_store::events(db, service);
                })}});
  }
  if (route == "/documents") {
    int limit = static_cast<int>(body.contains("limit") ? int_arg("limit") : 50);
    return app.db().with([&](SQLite::Database& db) {
      json items = json::array();
      // The list uses the short form. The count beside it is asked of the store without the limit,
      // so it need not equal the length of items.
      for (const auto& d : document_store::recent(db, limit))
        items.push_back(document_json(db, d, false));
      return ok({{"items", items}, {"count", document_store::document_count(db)}});
    });
  }
  if (route == "/document") {
    std::int64_t id = int_arg("id");
    return app.db().with([&](SQLite::Database& db) {
      auto d = document_store::by_id(db, id);
      if (!d) return json_response({{"ok", false}, {"error", "no existe"}}, 404);
      return ok({{"document", document_json(db, *d, true)}});
    });
  }
  if (route == "/document/date") {
    // Moves a sale in time (UTC "YYYY-MM-DD HH:MM:SS"), for the Lima day boundaries.
    std::int64_t id = int_arg("id");
    std::string fecha = text_field(body, "fecha", false);
    // regex_match has to cover the whole text, so a "T" separator, fractions of a second or a
    // trailing "Z" are refused. Being static, the expression is compiled on first use and then
    // shared.
    static const std::regex form(R"([0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2})");
    if (!std::regex_match(fecha, form)) throw Refusal("fecha va como AAAA-MM-DD HH:MM:SS (UTC).");
    bool moved = app.db().with(
        [&](SQLite::Database& db) { return document_store::move_date(db, id, fecha); });
    if (!moved) return json_response({{"ok", false}, {"error", "no existe"}}, 404);
    return ok();
  }
  if (route == "/stock") {
    std::int64_t product = int_arg("product");
    std::int64_t warehouse = body.contains("warehouse") ? int_arg("warehouse") : 1;
    return app.db().with([&](SQLite::Database& db) {
      return ok({{"product", product},
                 {"warehouse", warehouse},
                 {"stock", catalog_store::stock(db, product, warehouse)}});
    });
  }
  if (route == "/company") {
    std::string code = optional_text(body, "code").value_or("DEMO");
    std::optional<int> limit;
    if (body.contains("emissionLimit")) limit = static_cast<int>(int_arg("emissionLimit"));
    auto hours_open = setting_value(body, "hoursOpen");
    auto hours_close = setting_value(body, "hoursClose");
    // Runs before the database is touched, so one bad hour stops the whole update. Hours that are
    // absent or null skip the format check.
    for (const auto& h : {hours_open, hours_close}) {
      if (h && !h->empty() && !parse_hour_minute(*h)) throw Refusal("Las horas van como HH:MM.");
    }
    return app.db().with([&](SQLite::Database& db) {
      auto c = company_store::by_code(db, code);
      if (!c) return json_response({{"ok", false}, {"error", "empresa no encontrada"}}, 404);
      // The three rules are read while the arguments are evaluated, so a rule of the wrong type
      // throws before update_settings starts and nothing is half applied.
      company_store::update_settings(db, c->id, hours_open, hours_close,
                                     setting_value(body, "rule_codigo_barra"),
                                     setting_value(body, "rule_stock_obligatorio"),
                                     setting_value(body, "rule_notificaciones"), limit);
      app.forget_companies();
      return ok();
    });
  }
  return json_response({{"ok", false}, {"error", "ruta de control desconocida"}}, 404);
}

}  // namespace norvek::sandbox::handlers
