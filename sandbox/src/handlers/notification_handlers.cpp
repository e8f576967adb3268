// The notification service (/api/eventos/...), the support route and the receipt service.
// Every event is stored so that tests can read what the pages sent.
#include "handlers/common.hpp"
#include "handlers/handlers.hpp"
#include "store/log_store.hpp"
#include "text.hpp"

namespace norvek::sandbox::handlers {
namespace {
void store(App& app, const std::string& service, const json& body, const json& result) {
  app.db().with([&](SQLite::Database& db) {
    log_store::insertEvent(db, service, body.dump(-1, ' ', false, json::error_handler_t::replace),
                           result.dump());
  });
}

bool insideHours(const Company& c) {
  if (!c.hoursOpen || !c.hoursClose) return true;
  auto open = parseHourMinute(*c.hoursOpen);
  auto close = parseHourMinute(*c.hoursClose);
  if (!open || !close) return true;
  int now = limaMinutesOfDay();
  if (*open <= *close) return now >= *open && now <= *close;
  return now >= *open || now <= *close;  // a shift past midnight
}
}  // namespace

Response eventoLogin(App& app, const Request& req) {
  json body = parseBody(req);
  std::optional<std::string> token = optionalText(body, "codigoEmpresa");
  json result;
  if (!token) {
    result = {{"ok", false}, {"fueraDeHorario", false}, {"mensaje", "Falta codigoEmpresa."}};
  } else {
    auto c = app.db().with(
        [&](SQLite::Database& db) { return company_store::byToken(db, trim(*token)); });
    if (!c) {
      result = {{"ok", false}, {"fueraDeHorario", false}, {"mensaje", "Empresa no encontrada."}};
    } else {
      bool inside = insideHours(*c);
      result = {{"ok", true}, {"fueraDeHorario", !inside}};
      if (c->hoursOpen && c->hoursClose) {
        result["horario"] = {{"apertura", *c->hoursOpen}, {"cierre", *c->hoursClose}};
      }
    }
  }
  store(app, "login", body, result);
  return jsonResponse(result);
}

Response eventoGenerico(App& app, const Request& req, const std::string& service) {
  json body = parseBody(req);
  json result = {{"ok", true}};
  store(app, service, body, result);
  return jsonResponse(result);
}

Response eventoAjusteStock(App& app, const Request& req) {
  json body = parseBody(req);
  // No device is registered here; the notice counts as delivered.
  json result = {{"ok", true}, {"enviados", 1}, {"fallidos", 0}};
  store(app, "ajuste-stock", body, result);
  return jsonResponse(result);
}

Response notificarMsg(App& app, const Request& req) {
  json body = parseBody(req);
  std::string telefono = trim(textOrNumberField(body, "telefono"));
  textField(body, "mensajeTexto");
  if (!isDigits(telefono) || telefono.size() < 9 || telefono.size() > 15) {
    json result = {{"ok", false}, {"mensaje", "El teléfono no es válido."}};
    store(app, "notificarmsg", body, result);
    return jsonResponse(result, 400);
  }
  json result = {{"ok", true}};
  store(app, "notificarmsg", body, result);
  return jsonResponse(result);
}

Response enviarComprobante(App& app, const Request& req) {
  json body = parseBody(req);
  std::string telefono = trim(textOrNumberField(body, "telefono"));
  std::string comprobante = trim(textOrNumberField(body, "comprobante"));
  if (!isDigits(telefono) || telefono.size() != 9) {
    json result = {{"msg", "El número de celular no es válido."}};
    store(app, "receipt", body, result);
    return jsonResponse(result, 400);
  }
  json result = {{"msg", "Comprobante " + comprobante + " enviado al " + telefono + " ✅"}};
  store(app, "receipt", body, result);
  return jsonResponse(result);
}

}  // namespace norvek::sandbox::handlers
