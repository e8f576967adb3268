// The procedure executor in its two forms: the token form on "EjecutarNorvek" and the
// connection-record form on "/chatrelay/Ejecutarv2".
#include <chrono>
#include <functional>
#include <map>

#include "handlers/common.hpp"
#include "handlers/handlers.hpp"
#include "text.hpp"

namespace norvek::sandbox::handlers {
namespace {
using Procedure = std::function<std::string(App&, const Company&, const std::string&)>;

const std::map<std::string, Procedure>& first_form_procedures() {
  static const std::map<std::string, Procedure> procs = {
      {"SPVNT_USERCAJACSVWEB", proc::users},
      {"SPINV_ALMACENLISTACSVWEB", proc::warehouses},
      {"SPCTA_CAJACOMBOCSVWEB", proc::cash_registers},
      {"SPSYSTEMCONFIGVWEB", proc::configuration},
      {"SPCFG_TIPOPAGOCSVWEB", proc::payment_types},
      {"SPVNT_OBTENERVENDEDORCAJA", proc::seller_code},
      {"SPVNT_UPDATECLIENTE", proc::update_customer},
      {"SPCTA_CAJAUPDATECSVWEB", proc::book_on_register},
      {"SPVERESTADOHABITACION", proc::room_state},
      {"SPHABILITARPROD", proc::enable_room},
      {"SPINVACTUALIZARIMAGENCSVWEB", proc::update_image},
      {"SPVNT_FACTURATICKETCSVWEB", proc::sale_ticket},
      {"SPCOM_FACTURATICKETCSVWEB", proc::purchase_ticket},
      {"SPVNT_ANULARVENTA", proc::annul_sale},
      {"SP_SUMATORIA_TIPO_PAGO", proc::sums_by_payment_type},
      {"SPVNT_CIERRECAJACSV", proc::cash_closing},
      {"SPINVPRODUCTOSCSVWEBV2", proc::save_product},
      {"SPINVPRODUCTOSBARRASCSVWEB", proc::save_barcode},
  };
  return procs;
}

const std::map<std::string, Procedure>& inventory_procedures() {
  static const std::map<std::string, Procedure> procs = {
      {"SPCONTRASENIINVENTARIOWEB", proc::inventory_password},
      {"SPINVPRODUCTOSTOCKCSVWEBV2", proc::stock_list},
      {"SPINVACTUALIZARSTOCKCSVWEBV2", proc::stock_adjustment},
      {"SPINVKARDEXPRODUCTOSWEB", proc::kardex},
      {"SPINV_PARTEPRODUCTOSWEB", proc::equivalences},
  };
  return procs;
}

// Gives the name and the elapsed time, for example "SPVNT_ANULARVENTA:12ms". The steady clock
// keeps the difference from going negative when the system time is set back, and the cast drops
// fractions, so 0.9 ms reads as 0ms.
std::string pila(const std::string& procedure, std::chrono::steady_clock::time_point start) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                  start)
                .count();
  return procedure + ":" + std::to_string(ms) + "ms";
}
}  // namespace

Response ejecutar_norvek(App& app, const Request& req) {
  auto start = std::chrono::steady_clock::now();
  json body = parse_body(req);
  std::string token = trim(text_field(body, "token"));
  std::string procedure = trim(text_field(body, "procedure", false));
  std::string parametros = text_field(body, "parametros");

  // Print procedures are settled before the company lookup, since company_by_token throws when a
  // token names no company and the print-queue token would never get past it.
  if (iequals(procedure, "spvnt_imprimircsvweb") || iequals(procedure, "spVNT_imprimirweb2026")) {
    // The print-queue token names no company; a company token is accepted too.
    auto settings =
        app.db().with([](SQLite::Database& db) { return company_store::global_setting(db); });
    // The print-queue token opens just the first of the two names; "spVNT_imprimirweb2026" goes on
    // to the company lookup whatever the settings hold.
    if (iequals(procedure, "spvnt_imprimircsvweb") && token == settings.print_queue_token) {
      return envelope(true, proc::print_job(app, nullptr, procedure, parametros, "first"), "",
                      pila(procedure, start));
    }
    Company c = company_by_token(app, token);
    return envelope(true, proc::print_job(app, &c, procedure, parametros, "first"), "",
                    pila(procedure, start));
  }

  // The token is resolved before the name is looked up, so a caller with an invalid token is
  // refused without learning which procedures exist.
  Company c = company_by_token(app, token);
  auto it = first_form_procedures().find(upper(procedure));
  if (it == first_form_procedures().end()) {
    // The name is the sender's own text and ends up in the reply, so it goes through
    // without_delimiters first.
    throw Refusal("El procedimiento " + without_delimiters(procedure) + " no está disponible.");
  }
  std::string rpta = it->second(app, c, parametros);
  return envelope(true, rpta, "", pila(procedure, start));
}

Response ejecutar_v2(App& app, const Request& req) {
  auto start = std::chrono::steady_clock::now();
  json body = parse_body(req);
  std::string ckey = trim(text_field(body, "CKEY", false));
  auto c = app.db().with([&](SQLite::Database& db) { return company_store::by_ckey(db, ckey); });
  // The descriptors are the connection's credentials: all of them must match the company's.
  if (!c || text_field(body, "CBD") != c->cbd ||
      text_field(body, "CCONTRASENIA") != c->ccontrasenia ||
      text_field(body, "CUSERCREA") != c->cusercrea ||
      text_field(body, "CLOCALHOST") != c->clocalhost) {
    throw Refusal("La conexión de la empresa no es válida.");
  }
  std::string procedure = trim(text_field(body, "CPROCEDURE", false));
  std::string obs = text_field(body, "COBSERVACIONES");
  std::string rpta;
  if (iequals(procedure, "sputilitarios")) {
    rpta = proc::price_lists(app, *c, obs);
  } else if (iequals(procedure, "spvnt_pedidoscsvweb4")) {
    rpta = proc::orders(app, *c, obs, req);
  } else if (auto inv = inventory_procedures().find(upper(procedure));
             inv != inventory_procedures().end()) {
    rpta = inv->second(app, *c, obs);
  } else if (iequals(procedure, "spvnt_imprimircsvweb2")) {
    rpta = proc::print_job(app, &*c, procedure, obs, "second");
  } else {
    throw Refusal("El procedimiento " + without_delimiters(procedure) + " no está disponible.");
  }
  return envelope(true, rpta, "", pila(procedure, start));
}

}  // namespace norvek::sandbox::handlers
