/*
 * Resolves a token to its company, builds the base address used in file links, and signs a user in
 * at a cash register. The first two are shared with other handlers. Sign-in goes from token to
 * user to register, and each step needs the company found in the first. A bad token throws a
 * Refusal, while a bad user or register returns a failed envelope.
 */
#include "handlers/common.hpp"
#include "handlers/handlers.hpp"
#include "password.hpp"
#include "text.hpp"

namespace norvek::sandbox::handlers {

Company company_by_token(App& app, const std::string& token) {
  auto c = app.company_by_token(trim(token));
  if (!c) throw Refusal(kInvalidToken);
  return *c;
}

std::string company_host(const Request& req) {
  std::string host = without_delimiters(req.host);
  // One character outside the allowed set discards the whole header for the default, as the result
  // is placed in addresses sent back to clients. Colons and brackets admit ports and IPv6 hosts.
  for (char c : host) {
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == ':' || c == '-' ||
          c == '[' || c == ']')) {
      return "http://127.0.0.1:61869";
    }
  }
  return "http://" + (host.empty() ? std::string("127.0.0.1:61869") : host);
}

Response login(App& app, const Request& req) {
  json body = parse_body(req);
  Company c = company_by_token(app, text_field(body, "token"));
  std::string usuario = trim(text_field(body, "usuario", false));
  std::string password = text_field(body, "password");
  std::string caja = text_or_number_field(body, "caja");
  auto register_id = parse_integer(caja);
  return app.db().with([&](SQLite::Database& db) {
    auto user = company_store::user_by_name(db, c.id, usuario);
    // Unknown, inactive and wrong-password users get the same message, so the reply does not
    // reveal which names exist.
    if (!user || !user->activo || !verify_password(password, user->password_hash)) {
      return envelope(false, "", "Usuario o contraseña incorrectos.");
    }
    // Text that is not an integer skips the query and is reported as a missing register.
    auto reg = register_id ? company_store::cash_register(db, c.id, *register_id) : std::nullopt;
    if (!reg) return envelope(false, "", "La caja seleccionada no existe.");
    json rpta = {{"gsNombreCaja", reg->nombre_caja},
                 {"gsUsuarioCaja", reg->usuario_caja},
                 {"gsNroCaja", reg->nro_caja},
                 {"gsCodigoVendedor", std::to_string(user->id)}};
    return envelope(true, rpta.dump());
  });
}

}  // namespace norvek::sandbox::handlers
