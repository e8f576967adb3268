// The accountant executor: sign-in and report update, answered as the JSON text of the report
// data or of {"ErrorMessage"}.
#include "handlers/common.hpp"
#include "handlers/handlers.hpp"
#include "password.hpp"
#include "store/file_store.hpp"
#include "text.hpp"

namespace norvek::sandbox::handlers {
namespace {
// Answers a single endpoint that lets an accountant sign in or replace a report. ejecutar_contador
// accepts just one procedure name, matches the service credentials, then picks login or
// update_report by "caccion". Both end in report_data, so a finished update returns the same shape
// as a sign-in. An AccountantError raised along the way becomes an {"ErrorMessage"} object inside
// an ordinary envelope, while a Refusal leaves the handler.
constexpr std::size_t kMaxPeriodBytes = 60;

// Kept apart from Refusal so that the catch in ejecutar_contador picks up only the failures that
// belong in the JSON answer.
struct AccountantError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

json report_data(SQLite::Database& db, const Request& req, const Accountant& a) {
  json reportes = json::array();
  for (const auto& r : file_store::reports(db, a.company_id)) {
    reportes.push_back({{"periodo", r.periodo}, {"url_reporte", file_address(req, r.file_name)}});
  }
  return {{"usuario", {{"cusuario", a.cusuario}, {"esadmin", a.is_admin}}}, {"reportes", reportes}};
}

// Accepts text only: a number or null under the key counts as missing, with the same message as an
// absent key.
std::string member(const json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_string()) {
    throw AccountantError(std::string("Falta el dato ") + key + ".");
  }
  return it->get<std::string>();
}

// The stored file a report address names: this service's own /files/ under the caller's host.
std::string file_named_by(const Request& req, const std::string& url) {
  // The prefix is compared without regard to case and at least one character must follow it. The
  // rest comes back still percent-encoded: HOST/files/a%20b.pdf gives a%20b.pdf, which
  // update_report then decodes.
  const std::string base = company_host(req) + "/files/";
  if (url.size() <= base.size() || !iequals(url.substr(0, base.size()), base)) {
    throw AccountantError("La dirección del reporte no es un archivo de este servicio.");
  }
  return url.substr(base.size());
}

json login(SQLite::Database& db, const Request& req, const json& p) {
  auto a = file_store::accountant(db, trim(member(p, "cusuario")));
  // An unknown user and a wrong password share one message. Testing !a first keeps password_hash
  // from being read through an empty optional.
  if (!a || !verify_password(member(p, "ccontrasenia"), a->password_hash)) {
    throw AccountantError("Usuario o contraseña incorrectos.");
  }
  return report_data(db, req, *a);
}

json update_report(SQLite::Database& db, const Request& req, const json& p) {
  auto a = file_store::accountant(db, trim(member(p, "cusuario")));
  if (!a) throw AccountantError("El usuario no existe.");
  if (!a->is_admin) throw AccountantError("Solo un administrador puede actualizar reportes.");
  std::string periodo = trim(member(p, "cperiodo"));
  // The limit counts bytes, so an accented letter in UTF-8 uses two of the 60. Delimiters are
  // refused, not stripped.
  if (periodo.empty() || periodo.size() > kMaxPeriodBytes ||
      periodo != without_delimiters(periodo)) {
    throw AccountantError("El periodo no es válido.");
  }
  // The loop variable must be unsigned: as signed chars, UTF-8 bytes from 0x80 up would be
  // negative and fail the control character test.
  for (unsigned char c : periodo) {
    if (c < 0x20) throw AccountantError("El periodo no es válido.");
  }
  std::string encoded = file_named_by(req, member(p, "curl"));
  auto name = decoded_file_name(encoded);
  if (!name || !file_store::by_name(db, *name)) {
    throw AccountantError("El archivo del reporte no existe.");
  }
  // The company comes from the accountant's own record, not from the request.
  file_store::put_report(db, a->company_id, periodo, *name, a->cusuario);
  return report_data(db, req, *a);
}
}  // namespace

Response ejecutar_contador(App& app, const Request& req) {
  json body = parse_body(req);
  std::string procedure = trim(text_field(body, "procedure", false));
  if (!iequals(procedure, "splogincontador")) {
    throw Refusal("El procedimiento " + without_delimiters(procedure) + " no está disponible.");
  }
  json answer;
  try {
    auto service =
        app.db().with([](SQLite::Database& db) { return file_store::accountant_service(db); });
    // The five descriptors are the service's credentials: all of them must match.
    if (!service || member(body, "usuario") != service->usuario ||
        member(body, "contrasenia") != service->contrasenia ||
        member(body, "servidor") != service->servidor ||
        member(body, "baseddatos") != service->baseddatos ||
        member(body, "bdkey") != service->bdkey) {
      throw AccountantError("La conexión del servicio de reportes no es válida.");
    }
    json p = parse_request_json(text_field(body, "parametros"));
    if (!p.is_object()) throw AccountantError("Los parámetros no son válidos.");
    std::string caccion = member(p, "caccion");
    if (caccion == "login") {
      // Signing in only reads; the update below checks, writes and lists within one transaction,
      // so its answer already includes the new report.
      answer = app.db().with([&](SQLite::Database& db) { return login(db, req, p); });
    } else if (caccion == "actualizarreporte") {
      answer =
          app.db().transaction([&](SQLite::Database& db) { return update_report(db, req, p); });
    } else {
      throw AccountantError("Acción no reconocida.");
    }
  } catch (const AccountantError& e) {
    answer = {{"ErrorMessage", e.what()}};
  } catch (const BodyNotJson&) {
    answer = {{"ErrorMessage", "Los parámetros no son JSON válido."}};
  }
  // The answer travels as JSON text inside the envelope, and error objects take this same path.
  return envelope(true, answer.dump());
}

}  // namespace norvek::sandbox::handlers
