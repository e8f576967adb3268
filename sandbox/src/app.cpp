#include "app.hpp"

#include <cmath>

#include "handlers/handlers.hpp"
#include "text.hpp"

namespace norvek::sandbox {

Response envelope(bool exito, const std::string& rpta, const std::string& mensaje,
                  const std::string& pila) {
  Response r;
  r.body = json{{"Exito", exito}, {"MensajeError", mensaje}, {"Pila", pila}, {"Rpta", rpta}}.dump(
      -1, ' ', false, json::error_handler_t::replace);
  return r;
}

Response refusal(int status, const std::string& mensaje) {
  Response r = envelope(false, "", mensaje);
  r.status = status;
  return r;
}

Response jsonResponse(const json& body, int status) {
  Response r;
  r.status = status;
  r.body = body.dump(-1, ' ', false, json::error_handler_t::replace);
  return r;
}

namespace {
// Nesting depth of a JSON text, counted without parsing it; strings are skipped.
bool nestingWithin(const std::string& text, int limit) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}
}  // namespace

json parseRequestJson(const std::string& text) {
  if (!nestingWithin(text, kMaxJsonDepth)) {
    throw CuerpoNoJson("El cuerpo de la petición tiene demasiados niveles de anidamiento.");
  }
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded()) throw CuerpoNoJson("El cuerpo de la petición no es JSON válido.");
  return j;
}

json parseBody(const Request& req) {
  json j = parseRequestJson(req.body);
  if (!j.is_object()) throw Rechazo("El cuerpo de la petición debe ser un objeto JSON.");
  return j;
}

std::string textField(const json& obj, const std::string& key, bool allowEmpty) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) throw Rechazo("Falta el campo " + key + ".");
  if (!it->is_string()) throw Rechazo("El campo " + key + " debe ser texto.");
  std::string v = it->get<std::string>();
  if (!allowEmpty && trim(v).empty()) throw Rechazo("El campo " + key + " está vacío.");
  return v;
}

std::optional<std::string> optionalText(const json& obj, const std::string& key) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number_integer()) return std::to_string(it->get<std::int64_t>());
  if (it->is_number()) return decimal(it->get<double>(), 2);
  throw Rechazo("El campo " + key + " debe ser texto.");
}

std::string textOrNumberField(const json& obj, const std::string& key) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) throw Rechazo("Falta el campo " + key + ".");
  if (it->is_string()) return trim(it->get<std::string>());
  if (it->is_number_integer()) return std::to_string(it->get<std::int64_t>());
  if (it->is_number()) {
    double v = it->get<double>();
    if (std::floor(v) == v && std::fabs(v) < 1e15)
      return std::to_string(static_cast<std::int64_t>(v));
    return decimal(v, 6);
  }
  throw Rechazo("El campo " + key + " debe ser texto o número.");
}

double numberField(const json& obj, const std::string& key) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) throw Rechazo("Falta el campo " + key + ".");
  if (!it->is_number()) throw Rechazo("El campo " + key + " debe ser numérico.");
  double v = it->get<double>();
  if (!std::isfinite(v)) throw Rechazo("El campo " + key + " debe ser numérico.");
  return v;
}

double numericField(const json& obj, const std::string& key) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) throw Rechazo("Falta el campo " + key + ".");
  if (it->is_number()) return numberField(obj, key);
  if (it->is_string()) {
    if (auto v = parseDecimal(it->get<std::string>())) return *v;
  }
  throw Rechazo("El campo " + key + " debe ser numérico.");
}

std::string normalisePath(const std::string& path) {
  std::string p = path;
  // The backup hosts are served by the same process under this prefix.
  const std::string backup = "/respaldo";
  if (p.size() > backup.size() && p.compare(0, backup.size(), backup) == 0 &&
      p[backup.size()] == '/') {
    p = p.substr(backup.size());
  }
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

App::App(Database& db, bool testControl) : db_(db), testControl_(testControl) {
  using namespace handlers;
  auto add = [this](const std::string& path, Handler h) { routes_[upper(path)] = std::move(h); };
  add("/Norvek/Login", login);
  add("/Norvek/EjecutarNorvek", ejecutarNorvek);
  add("/Norvek/ConsultaRucDniV2", consultaRucDni);
  add("/Norvek/ListarFamiliasnew", listarFamilias);
  add("/Norvek/ListasDePrecionew", listasDePrecio);
  add("/Norvek/BuscarCodBar", buscarCodBar);
  add("/Norvek/Emitir", emitirPreventa);
  add("/Norvek/EmitirV3", emitirV3);
  add("/chatrelay/Ejecutarv2", ejecutarV2);
  add("/ValidarStock", validarStock);
  add("/api/eventos/login", eventoLogin);
  add("/api/eventos/venta", [](App& a, const Request& r) { return eventoGenerico(a, r, "venta"); });
  add("/api/eventos/stock", [](App& a, const Request& r) { return eventoGenerico(a, r, "stock"); });
  add("/api/eventos/ajuste-stock", eventoAjusteStock);
  add("/notificarmsg", notificarMsg);
  add("/imprimir-ticket", imprimirTicket);
  add("/recibos/enviar-comprobante-dinamico", enviarComprobante);
}

std::optional<Company> App::companyByToken(const std::string& token) {
  {
    std::lock_guard<std::mutex> lock(companiesMutex_);
    auto it = companies_.find(token);
    if (it != companies_.end()) return it->second;
  }
  auto c = db_.with([&](SQLite::Database& db) { return company_store::byToken(db, token); });
  if (c) {
    std::lock_guard<std::mutex> lock(companiesMutex_);
    companies_[token] = *c;
  }
  return c;
}

void App::forgetCompanies() {
  std::lock_guard<std::mutex> lock(companiesMutex_);
  companies_.clear();
}

std::shared_ptr<void> App::acquireEmissionSlot(std::int64_t companyId, int limit) {
  std::lock_guard<std::mutex> lock(slotsMutex_);
  int& used = slotsInUse_[companyId];
  if (used >= std::max(1, limit)) return nullptr;
  ++used;
  // The slot is given back when the last holder (the answer in flight) lets go of it.
  struct Slot {
    Slot(App* a, std::int64_t c) : app(a), company(c) {}
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;
    App* app;
    std::int64_t company;
    ~Slot() {
      std::lock_guard<std::mutex> l(app->slotsMutex_);
      --app->slotsInUse_[company];
    }
  };
  return std::make_shared<Slot>(this, companyId);
}

namespace {
// The executor's procedure name, for faults aimed at one procedure.
std::string procedureOf(const Request& req) {
  json j;
  try {
    j = parseRequestJson(req.body);
  } catch (const CuerpoNoJson&) {
    return "";
  }
  if (!j.is_object()) return "";
  for (const char* key : {"procedure", "CPROCEDURE"}) {
    auto it = j.find(key);
    if (it != j.end() && it->is_string()) return it->get<std::string>();
  }
  return "";
}
}  // namespace

Response App::handle(const Request& req) {
  if (testControl_ && req.path.rfind("/__test/", 0) == 0) {
    // POST only: a page elsewhere can make a browser send a GET (a link, an image) without
    // any script, and these routes wipe or reveal the database.
    if (req.method != "POST") {
      return jsonResponse({{"ok", false}, {"error", "Las rutas de control solo aceptan POST."}},
                          405);
    }
    try {
      return handlers::testControl(*this, req);
    } catch (const CuerpoNoJson& e) {
      return jsonResponse({{"ok", false}, {"error", e.what()}}, 400);
    } catch (const std::exception& e) {
      return jsonResponse({{"ok", false}, {"error", e.what()}}, 400);
    }
  }
  if (faults_.empty()) return route(req, "");
  std::string procedure = procedureOf(req);
  std::optional<Fault> spoil;
  for (auto kind : {FaultKind::Status, FaultKind::Malformed}) {
    if (!spoil) spoil = faults_.take(req.path, procedure, kind);
  }
  Response res;
  if (!spoil || spoil->afterCommit) res = route(req, procedure);
  if (spoil) {
    if (spoil->kind == FaultKind::Status) {
      Response spoilt =
          refusal(spoil->status, "Error simulado HTTP " + std::to_string(spoil->status));
      res.status = spoilt.status;
      res.body = std::move(spoilt.body);
      res.contentType = spoilt.contentType;
    } else {
      res.status = 200;
      res.contentType = "text/html; charset=utf-8";
      res.body = "<html><body>Runtime Error</body></html>{\"Exito\":tr";
    }
  }
  if (auto delay = faults_.take(req.path, procedure, FaultKind::Delay)) {
    res.delayMs = delay->delayMs;
  }
  return res;
}

Response App::route(const Request& req, const std::string& procedure) {
  (void)procedure;
  auto it = routes_.find(upper(req.path));
  if (it == routes_.end()) return refusal(404, "Ruta no encontrada.");
  if (req.method != "POST") return refusal(405, "Método no permitido.");
  try {
    return it->second(*this, req);
  } catch (const CuerpoNoJson& e) {
    return refusal(400, e.what());
  } catch (const Rechazo& e) {
    return envelope(false, "", e.what());
  } catch (const std::exception& e) {
    return refusal(500, std::string("Error interno del servicio: ") + e.what());
  }
}

}  // namespace norvek::sandbox
