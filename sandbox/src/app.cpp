/*
 * Builds the sandbox's JSON answers, reads typed members out of request bodies and sends each
 * request to its handler through a table keyed by path. App::handle is the way in: control routes
 * come first, then planned faults are wrapped around route(), which turns what handlers throw into
 * HTTP answers. The field readers report bad input by throwing Refusal or BodyNotJson and rely on
 * a caller's try block to answer it. The company cache and the emission slot counts are shared
 * between requests, each behind its own mutex.
 */
#include "app.hpp"

#include <cmath>

#include "auth/exchange.hpp"
#include "gateway/gateway.hpp"
#include "handlers/handlers.hpp"
#include "realtime/realtime.hpp"
#include "text.hpp"

namespace norvek::sandbox {

Response envelope(bool exito, const std::string& rpta, const std::string& mensaje,
                  const std::string& pila) {
  Response r;
  // Invalid UTF-8 is swapped for the replacement character; with the default handler dump would
  // throw on it. The -1 keeps the text on one line.
  r.body = json{{"Exito", exito}, {"MensajeError", mensaje}, {"Pila", pila}, {"Rpta", rpta}}.dump(
      -1, ' ', false, json::error_handler_t::replace);
  return r;
}

Response refusal(int status, const std::string& mensaje) {
  Response r = envelope(false, "", mensaje);
  r.status = status;
  return r;
}

Response json_response(const json& body, int status) {
  Response r;
  r.status = status;
  r.body = body.dump(-1, ' ', false, json::error_handler_t::replace);
  return r;
}

namespace {
// Nesting depth of a JSON text, counted without parsing it; strings are skipped.
bool nesting_within(const std::string& text, int limit) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      if (c == '\\') {
        // A backslash takes the next character with it, so an escaped quote does not end the
        // string.
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // A depth equal to the limit passes: with 64, the 64th open bracket is accepted and the 65th
      // refuses the text.
      if (++depth > limit) return false;
    } else if (c == ']' || c == '}') {
      // Surplus closers can push the depth below zero. Such text is still refused later, because
      // the parser stops at the first unmatched bracket.
      --depth;
    }
  }
  return true;
}
}  // namespace

json parse_request_json(const std::string& text) {
  if (!nesting_within(text, kMaxJsonDepth)) {
    throw BodyNotJson("El cuerpo de la petición tiene demasiados niveles de anidamiento.");
  }
  // With exceptions turned off, bad text comes back as a discarded value. An empty body ends here
  // too.
  json j = json::parse(text, nullptr, false);
  if (j.is_discarded()) throw BodyNotJson("El cuerpo de la petición no es JSON válido.");
  return j;
}

json parse_body(const Request& req) {
  json j = parse_request_json(req.body);
  // Valid JSON of another type is a Refusal, which route() answers with status 200 and Exito
  // false, while text that is not JSON gets 400.
  if (!j.is_object()) throw Refusal("El cuerpo de la petición debe ser un objeto JSON.");
  return j;
}

// A null counts as missing. With allow_empty false the trimmed text decides, so blanks alone are
// refused, yet the value is returned untrimmed.
std::string text_field(const json& obj, const std::string& key, bool allow_empty) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) throw Refusal("Falta el campo " + key + ".");
  if (!it->is_string()) throw Refusal("El campo " + key + " debe ser texto.");
  std::string v = it->get<std::string>();
  if (!allow_empty && trim(v).empty()) throw Refusal("El campo " + key + " está vacío.");
  return v;
}

// Absent and null both give nullopt. Numbers are turned into text, but booleans, arrays and
// objects are refused rather than ignored.
std::optional<std::string> optional_text(const json& obj, const std::string& key) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number_integer()) return std::to_string(it->get<std::int64_t>());
  if (it->is_number()) return decimal(it->get<double>(), 2);
  throw Refusal("El campo " + key + " debe ser texto.");
}

std::string text_or_number_field(const json& obj, const std::string& key) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) throw Refusal("Falta el campo " + key + ".");
  if (it->is_string()) return trim(it->get<std::string>());
  if (it->is_number_integer()) return std::to_string(it->get<std::int64_t>());
  if (it->is_number()) {
    double v = it->get<double>();
    // A whole number written as a float, such as 12.0 or 1e3, becomes "12" or "1000" with no
    // decimals. Below 1e15 a double holds whole numbers exactly and the cast fits in 64 bits.
    if (std::floor(v) == v && std::fabs(v) < 1e15)
      return std::to_string(static_cast<std::int64_t>(v));
    return decimal(v, 6);
  }
  throw Refusal("El campo " + key + " debe ser texto o número.");
}

double number_field(const json& obj, const std::string& key) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) throw Refusal("Falta el campo " + key + ".");
  if (!it->is_number()) throw Refusal("El campo " + key + " debe ser numérico.");
  double v = it->get<double>();
  if (!std::isfinite(v)) throw Refusal("El campo " + key + " debe ser numérico.");
  return v;
}

// Numbers go through number_field for its finite check. Text that parse_decimal rejects falls
// through to the same refusal as a boolean or an array.
double numeric_field(const json& obj, const std::string& key) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) throw Refusal("Falta el campo " + key + ".");
  if (it->is_number()) return number_field(obj, key);
  if (it->is_string()) {
    if (auto v = parse_decimal(it->get<std::string>())) return *v;
  }
  throw Refusal("El campo " + key + " debe ser numérico.");
}

std::string normalise_path(const std::string& path) {
  std::string p = path;
  // The backup hosts are served by the same process under this prefix.
  const std::string backup = "/respaldo";
  // The prefix must be followed by a slash: "/respaldo/Norvek/Login" becomes "/Norvek/Login",
  // while "/respaldos/x" and a bare "/respaldo" stay as they are.
  if (p.size() > backup.size() && p.compare(0, backup.size(), backup) == 0 &&
      p[backup.size()] == '/') {
    p = p.substr(backup.size());
  }
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

App::App(Database& db, bool test_control)
    : db_(db),
      test_control_(test_control),
      origins_{test_control, {}},
      gateway_(std::make_unique<gateway::Gateway>()),
      realtime_(std::make_unique<realtime::Realtime>()) {
  using namespace handlers;
  // Keys are upper-cased here and route() does the same to the request's path, so both sides must
  // keep using upper() for a match. Adding a path twice keeps the later handler.
  auto add = [this](const std::string& path, Handler h) { routes_[upper(path)] = std::move(h); };
  add("/Norvek/Login", login);
  add("/Norvek/EjecutarNorvek", ejecutar_norvek);
  add("/Norvek/ConsultaRucDniV2", consulta_ruc_dni);
  add("/Norvek/ListarFamiliasnew", listar_familias);
  add("/Norvek/ListasDePrecionew", listas_de_precio);
  add("/Norvek/BuscarCodBar", buscar_cod_bar);
  add("/Norvek/Emitir", emitir_preventa);
  add("/Norvek/EmitirV3", emitir_v3);
  add("/chatrelay/Ejecutarv2", ejecutar_v2);
  add("/ValidarStock", validar_stock);
  add("/api/eventos/login", evento_login);
  // generic_event takes the event's name as a third argument, so a lambda supplies it to fit the
  // Handler signature.
  add("/api/eventos/venta", [](App& a, const Request& r) { return generic_event(a, r, "venta"); });
  add("/api/eventos/stock", [](App& a, const Request& r) { return generic_event(a, r, "stock"); });
  add("/api/eventos/ajuste-stock", evento_ajuste_stock);
  add("/notificarmsg", notificar_msg);
  add("/imprimir-ticket", imprimir_ticket);
  add("/recibos/enviar-comprobante-dinamico", enviar_comprobante);
  add("/factoring/Ejecutar", ejecutar_contador);
  add("/chatrelay/subirarchivo", subir_archivo);
  add("/1/upload", image_host_upload);
  add("/api/norvek-pro/assistant/realtime/session", realtime::session_route);
  add("/api/norvek-pro/auth/exchange", auth::exchange);
}

// Defined here because the header only forward-declares Gateway and Realtime, and unique_ptr needs
// the complete types to delete them.
App::~App() = default;

// The cache lock is not held during the database read, so two threads may load the same company at
// once and both store it. A token that finds nothing is not cached, so a company added later is
// found on the next call.
std::optional<Company> App::company_by_token(const std::string& token) {
  {
    std::lock_guard<std::mutex> lock(companies_mutex_);
    auto it = companies_.find(token);
    if (it != companies_.end()) return it->second;
  }
  auto c = db_.with([&](SQLite::Database& db) { return company_store::by_token(db, token); });
  if (c) {
    std::lock_guard<std::mutex> lock(companies_mutex_);
    companies_[token] = *c;
  }
  return c;
}

void App::forget_companies() {
  std::lock_guard<std::mutex> lock(companies_mutex_);
  companies_.clear();
}

std::shared_ptr<void> App::acquire_emission_slot(std::int64_t company_id, int limit) {
  std::lock_guard<std::mutex> lock(slots_mutex_);
  // A company seen for the first time starts at zero. With a limit of 2, the first two calls raise
  // the count to 1 and 2, and the third gets nullptr until a slot is given back. A limit below 1
  // counts as 1.
  int& used = slots_in_use_[company_id];
  if (used >= std::max(1, limit)) return nullptr;
  ++used;
  // The slot is given back when the last holder (the answer in flight) lets go of it.
  struct Slot {
    Slot(App* a, std::int64_t c) : app(a), company(c) {}
    // A copy would give the same slot back twice when both were destroyed.
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;
    App* app;
    std::int64_t company;
    // This runs on whichever thread drops the last reference, so it takes the mutex itself. The
    // slot holds a plain pointer, so the App must outlive it.
    ~Slot() {
      std::lock_guard<std::mutex> l(app->slots_mutex_);
      --app->slots_in_use_[company];
    }
  };
  return std::make_shared<Slot>(this, company_id);
}

namespace {
// The executor's procedure name, for faults aimed at one procedure.
std::string procedure_of(const Request& req) {
  json j;
  try {
    j = parse_request_json(req.body);
  } catch (const BodyNotJson&) {
    // A body that cannot be read gives an empty name instead of an error, so the fault lookup goes
    // on and the handler, if it runs, reports the bad body.
    return "";
  }
  if (!j.is_object()) return "";
  // "procedure" wins when both are present as text; a value that is not text is passed over and
  // the next key is tried.
  for (const char* key : {"procedure", "CPROCEDURE"}) {
    auto it = j.find(key);
    if (it != j.end() && it->is_string()) return it->get<std::string>();
  }
  return "";
}
}  // namespace

Response App::handle(const Request& req) {
  if (test_control_ && req.path.rfind("/__test/", 0) == 0) {
    // POST only: a page elsewhere can make a browser send a GET (a link, an image) without
    // any script, and these routes wipe or reveal the database.
    if (req.method != "POST") {
      return json_response({{"ok", false}, {"error", "Las rutas de control solo aceptan POST."}},
                           405);
    }
    // Reset does not return here: after these two are cleared, the request goes on to
    // handlers::test_control below.
    if (req.path == "/__test/reset") {
      gateway_->reset();
      realtime_->reset();
    }
    try {
      if (req.path.rfind("/__test/whatsapp/", 0) == 0) return gateway_->test_control(req);
      if (req.path.rfind("/__test/voz/", 0) == 0) return realtime_->test_control(req);
      if (req.path == "/__test/auth/token") return auth::test_issue_token(*this, req);
      return handlers::test_control(*this, req);
    } catch (const BodyNotJson& e) {
      return json_response({{"ok", false}, {"error", e.what()}}, 400);
    } catch (const std::exception& e) {
      // A Refusal lands here as well, so control routes answer it with 400 and not with the 200
      // envelope that route() gives.
      return json_response({{"ok", false}, {"error", e.what()}}, 400);
    }
  }
  // With no fault planned, the extra parse of the body for its procedure name is skipped.
  if (faults_.empty()) return route(req, "");
  std::string procedure = procedure_of(req);
  std::optional<Fault> spoil;
  // A status fault is looked for first, and once one is found the malformed kind is not asked for.
  for (auto kind : {FaultKind::kStatus, FaultKind::kMalformed}) {
    if (!spoil) spoil = faults_.take(req.path, procedure, kind);
  }
  Response res;
  // Without after_commit a spoiled request does not reach its handler. With it the handler runs
  // and its effects stay, but the client is shown a failure.
  if (!spoil || spoil->after_commit) res = route(req, procedure);
  if (spoil) {
    if (spoil->kind == FaultKind::kStatus) {
      Response spoilt =
          refusal(spoil->status, "Error simulado HTTP " + std::to_string(spoil->status));
      // Members are overwritten one by one so that hold, drop and further headers set by the
      // handler survive.
      res.status = spoilt.status;
      res.body = std::move(spoilt.body);
      res.content_type = spoilt.content_type;
    } else {
      res.status = 200;
      res.content_type = "text/html; charset=utf-8";
      res.body = "<html><body>Runtime Error</body></html>{\"Exito\":tr";
    }
  }
  // The delay is taken apart from the other faults, so one request can be both spoiled and
  // delayed. It replaces a delay the handler set.
  if (auto delay = faults_.take(req.path, procedure, FaultKind::kDelay)) {
    res.delay_ms = delay->delay_ms;
  }
  return res;
}

Response App::route(const Request& req, const std::string& procedure) {
  (void)procedure;
  // The messaging gateway has GET and DELETE routes and answers in its own envelope.
  if (gateway::Gateway::owns(req.path)) return gateway_->handle(req);
  // Downloads are the one GET: a browser opens them in a window.
  const bool download = req.path.rfind("/files/", 0) == 0;
  auto it = routes_.find(upper(req.path));
  if (!download && it == routes_.end()) return refusal(404, "Ruta no encontrada.");
  // The path is checked before the method, so an unknown path gives 404 whatever the method, and a
  // known one with the wrong method gives 405.
  if (req.method != (download ? "GET" : "POST")) return refusal(405, "Método no permitido.");
  try {
    // BodyNotJson and Refusal derive from std::exception, so their handlers must stay ahead of the
    // general one, or both would turn into 500.
    return download ? handlers::serve_file(*this, req) : it->second(*this, req);
  } catch (const BodyNotJson& e) {
    return refusal(400, e.what());
  } catch (const Refusal& e) {
    return envelope(false, "", e.what());
  } catch (const std::exception& e) {
    return refusal(500, std::string("Error interno del servicio: ") + e.what());
  }
}

}  // namespace norvek::sandbox
