#include "handlers/common.hpp"
#include "handlers/handlers.hpp"
#include "password.hpp"
#include "text.hpp"

namespace norvek::sandbox::handlers {

Company companyByToken(App& app, const std::string& token) {
  auto c = app.companyByToken(trim(token));
  if (!c) throw Rechazo(kTokenInvalido);
  return *c;
}

std::string companyHost(const Request& req) {
  std::string host = sinDelimitadores(req.host);
  for (char c : host) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == ':' || c == '-' ||
          c == '[' || c == ']')) {
      return "http://127.0.0.1:61869";
    }
  }
  return "http://" + (host.empty() ? std::string("127.0.0.1:61869") : host);
}

Response login(App& app, const Request& req) {
  json body = parseBody(req);
  Company c = companyByToken(app, textField(body, "token"));
  std::string usuario = trim(textField(body, "usuario", false));
  std::string password = textField(body, "password");
  std::string caja = textOrNumberField(body, "caja");
  auto cajaId = parseInteger(caja);
  return app.db().with([&](SQLite::Database& db) {
    auto user = company_store::userByName(db, c.id, usuario);
    if (!user || !user->activo || !verifyPassword(password, user->passwordHash)) {
      return envelope(false, "", "Usuario o contraseña incorrectos.");
    }
    auto reg = cajaId ? company_store::cashRegister(db, c.id, *cajaId) : std::nullopt;
    if (!reg) return envelope(false, "", "La caja seleccionada no existe.");
    json rpta = {{"gsNombreCaja", reg->nombreCaja},
                 {"gsUsuarioCaja", reg->usuarioCaja},
                 {"gsNroCaja", reg->nroCaja},
                 {"gsCodigoVendedor", std::to_string(user->id)}};
    return envelope(true, rpta.dump());
  });
}

}  // namespace norvek::sandbox::handlers
