// The notification service (/api/eventos/...), the support route and the receipt service.
// Every event is stored so that tests can read what the pages sent.
#include "handlers/common.hpp"
#include "handlers/handlers.hpp"
#include "store/log_store.hpp"
#include "text.hpp"

namespace norvek::sandbox::handlers {
namespace {
// The replace handler swaps invalid UTF-8 in the body for a replacement character; the default
// handler would throw and the event would not be stored.
void store(App& app, const std::string& service, const json& body, const json& result) {
  app.db().with([&](SQLite::Database& db) {
    log_store::insert_event(db, service, body.dump(-1, ' ', false, json::error_handler_t::replace),
                            result.dump());
  });
}

// A company with a missing or unreadable hour counts as open, so incomplete settings do not put
// its users out of hours. Both limits are included: with 08:00 to 18:00, that is 480 to 1080,
// minute 1080 is inside and 1081 is not.
bool inside_hours(const Company& c) {
  if (!c.hours_open || !c.hours_close) return true;
  auto open = parse_hour_minute(*c.hours_open);
  auto close = parse_hour_minute(*c.hours_close);
  if (!open || !close) return true;
  int now = lima_minutes_of_day();
  if (*open <= *close) return now >= *open && now <= *close;
  // Reached when opening is later than closing, as in 22:00 to 06:00, or 1320 and 360. 23:30
  // (1410) passes the first test, 05:00 (300) the second, and noon (720) neither.
  return now >= *open || now <= *close;  // a shift past midnight
}
}  // namespace

// Looks the company up in the store directly instead of through company_by_token, which would
// throw: a missing or unknown token has to become a result, so that the attempt is stored as well.
Response evento_login(App& app, const Request& req) {
  json body = parse_body(req);
  std::optional<std::string> token = optional_text(body, "codigoEmpresa");
  json result;
  if (!token) {
    result = {{"ok", false}, {"fueraDeHorario", false}, {"mensaje", "Falta codigoEmpresa."}};
  } else {
    auto c = app.db().with(
        [&](SQLite::Database& db) { return company_store::by_token(db, trim(*token)); });
    if (!c) {
      result = {{"ok", false}, {"fueraDeHorario", false}, {"mensaje", "Empresa no encontrada."}};
    } else {
      bool inside = inside_hours(*c);
      // Being out of hours is not a failure. "ok" stays true and the caller has to read
      // "fueraDeHorario".
      result = {{"ok", true}, {"fueraDeHorario", !inside}};
      // The hours go back as the text on record, and only when both are set, since each optional
      // is dereferenced.
      if (c->hours_open && c->hours_close) {
        result["horario"] = {{"apertura", *c->hours_open}, {"cierre", *c->hours_close}};
      }
    }
  }
  store(app, "login", body, result);
  return json_response(result);
}

// The caller supplies the service name, which becomes the label the event is stored under.
Response generic_event(App& app, const Request& req, const std::string& service) {
  json body = parse_body(req);
  json result = {{"ok", true}};
  store(app, service, body, result);
  return json_response(result);
}

Response evento_ajuste_stock(App& app, const Request& req) {
  json body = parse_body(req);
  // No device is registered here; the notice counts as delivered.
  json result = {{"ok", true}, {"enviados", 1}, {"fallidos", 0}};
  store(app, "ajuste-stock", body, result);
  return json_response(result);
}

Response notificar_msg(App& app, const Request& req) {
  json body = parse_body(req);
  std::string telefono = trim(text_or_number_field(body, "telefono"));
  text_field(body, "mensajeTexto");
  // Nine to fifteen digits leaves room for a country code. A refused number is stored too, with
  // its error result, before the 400 goes out.
  if (!is_digits(telefono) || telefono.size() < 9 || telefono.size() > 15) {
    json result = {{"ok", false}, {"mensaje", "El teléfono no es válido."}};
    store(app, "notificarmsg", body, result);
    return json_response(result, 400);
  }
  json result = {{"ok", true}};
  store(app, "notificarmsg", body, result);
  return json_response(result);
}

Response enviar_comprobante(App& app, const Request& req) {
  json body = parse_body(req);
  std::string telefono = trim(text_or_number_field(body, "telefono"));
  std::string comprobante = trim(text_or_number_field(body, "comprobante"));
  // Stricter than notificar_msg: exactly nine digits, so an eleven-digit number with a country
  // code passes there and is refused here.
  if (!is_digits(telefono) || telefono.size() != 9) {
    json result = {{"msg", "El número de celular no es válido."}};
    store(app, "receipt", body, result);
    return json_response(result, 400);
  }
  json result = {{"msg", "Comprobante " + comprobante + " enviado al " + telefono + " ✅"}};
  store(app, "receipt", body, result);
  return json_response(result);
}

}  // namespace norvek::sandbox::handlers
