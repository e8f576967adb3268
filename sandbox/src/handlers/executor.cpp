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

const std::map<std::string, Procedure>& firstFormProcedures() {
  static const std::map<std::string, Procedure> procs = {
      {"SPVNT_USERCAJACSVWEB", proc::usuarios},
      {"SPINV_ALMACENLISTACSVWEB", proc::almacenes},
      {"SPCTA_CAJACOMBOCSVWEB", proc::cajas},
      {"SPSYSTEMCONFIGVWEB", proc::configuracion},
      {"SPCFG_TIPOPAGOCSVWEB", proc::tiposPago},
      {"SPVNT_OBTENERVENDEDORCAJA", proc::vendedorCaja},
      {"SPVNT_UPDATECLIENTE", proc::actualizarCliente},
      {"SPCTA_CAJAUPDATECSVWEB", proc::cajaUpdate},
      {"SPVERESTADOHABITACION", proc::estadoHabitacion},
      {"SPHABILITARPROD", proc::habilitarProducto},
      {"SPINVACTUALIZARIMAGENCSVWEB", proc::actualizarImagen},
      {"SPVNT_FACTURATICKETCSVWEB", proc::ticketVenta},
      {"SPCOM_FACTURATICKETCSVWEB", proc::ticketCompra},
      {"SPVNT_ANULARVENTA", proc::anularVenta},
      {"SP_SUMATORIA_TIPO_PAGO", proc::sumatoriaTipoPago},
      {"SPVNT_CIERRECAJACSV", proc::cierreCaja},
  };
  return procs;
}

std::string pila(const std::string& procedure, std::chrono::steady_clock::time_point start) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                  start)
                .count();
  return procedure + ":" + std::to_string(ms) + "ms";
}
}  // namespace

Response ejecutarNorvek(App& app, const Request& req) {
  auto start = std::chrono::steady_clock::now();
  json body = parseBody(req);
  std::string token = trim(textField(body, "token"));
  std::string procedure = trim(textField(body, "procedure", false));
  std::string parametros = textField(body, "parametros");

  if (iequals(procedure, "spvnt_imprimircsvweb") || iequals(procedure, "spVNT_imprimirweb2026")) {
    // The print-queue token names no company; a company token is accepted too.
    auto settings =
        app.db().with([](SQLite::Database& db) { return company_store::globalSetting(db); });
    if (iequals(procedure, "spvnt_imprimircsvweb") && token == settings.printQueueToken) {
      return envelope(true, proc::imprimir(app, nullptr, procedure, parametros, "first"), "",
                      pila(procedure, start));
    }
    Company c = companyByToken(app, token);
    return envelope(true, proc::imprimir(app, &c, procedure, parametros, "first"), "",
                    pila(procedure, start));
  }

  Company c = companyByToken(app, token);
  auto it = firstFormProcedures().find(upper(procedure));
  if (it == firstFormProcedures().end()) {
    throw Rechazo("El procedimiento " + sinDelimitadores(procedure) + " no está disponible.");
  }
  std::string rpta = it->second(app, c, parametros);
  return envelope(true, rpta, "", pila(procedure, start));
}

Response ejecutarV2(App& app, const Request& req) {
  auto start = std::chrono::steady_clock::now();
  json body = parseBody(req);
  std::string ckey = trim(textField(body, "CKEY", false));
  auto c = app.db().with([&](SQLite::Database& db) { return company_store::byCkey(db, ckey); });
  // The descriptors are the connection's credentials: all of them must match the company's.
  if (!c || textField(body, "CBD") != c->cbd ||
      textField(body, "CCONTRASENIA") != c->ccontrasenia ||
      textField(body, "CUSERCREA") != c->cusercrea ||
      textField(body, "CLOCALHOST") != c->clocalhost) {
    throw Rechazo("La conexión de la empresa no es válida.");
  }
  std::string procedure = trim(textField(body, "CPROCEDURE", false));
  std::string obs = textField(body, "COBSERVACIONES");
  std::string rpta;
  if (iequals(procedure, "sputilitarios")) {
    rpta = proc::listarPrecios(app, *c, obs);
  } else if (iequals(procedure, "spvnt_pedidoscsvweb4")) {
    rpta = proc::pedidos(app, *c, obs, req);
  } else if (iequals(procedure, "spvnt_imprimircsvweb2")) {
    rpta = proc::imprimir(app, &*c, procedure, obs, "second");
  } else {
    throw Rechazo("El procedimiento " + sinDelimitadores(procedure) + " no está disponible.");
  }
  return envelope(true, rpta, "", pila(procedure, start));
}

}  // namespace norvek::sandbox::handlers
