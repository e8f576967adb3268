// Procedures about the company itself: its users, warehouses, cash registers, switches and
// payment types.
#include "handlers/common.hpp"
#include "handlers/handlers.hpp"
#include "text.hpp"

namespace norvek::sandbox::handlers::proc {

std::string usuarios(App& app, const Company& c, const std::string&) {
  return app.db().with([&](SQLite::Database& db) {
    RowText rows({"NCODUSUARIO", "CNOMBRE"});
    for (const auto& u : company_store::users(db, c.id)) rows.add({std::to_string(u.id), u.nombre});
    return rows.str();
  });
}

std::string almacenes(App& app, const Company& c, const std::string&) {
  return app.db().with([&](SQLite::Database& db) {
    RowText rows({"NCODALMACEN", "CALAMCENDESC"});
    for (const auto& w : company_store::warehouses(db, c.id)) {
      rows.add({std::to_string(w.id), w.nombre});
    }
    return rows.str();
  });
}

std::string cajas(App& app, const Company& c, const std::string&) {
  return app.db().with([&](SQLite::Database& db) {
    RowText rows({"NCODCAJA", "CNOMBRECAJA"});
    for (const auto& r : company_store::cashRegisters(db, c.id)) {
      rows.add({std::to_string(r.id), r.nombre});
    }
    return rows.str();
  });
}

std::string configuracion(App&, const Company& c, const std::string&) {
  json rules = json::object();
  if (c.ruleCodigoBarra) rules["activarCodigoBarra"] = *c.ruleCodigoBarra;
  if (c.ruleStockObligatorio) rules["activarStockObligatorio"] = *c.ruleStockObligatorio;
  if (c.ruleNotificaciones) rules["mostrarNotificaciones"] = *c.ruleNotificaciones;
  return rules.dump();
}

std::string tiposPago(App& app, const Company& c, const std::string&) {
  return app.db().with([&](SQLite::Database& db) {
    RowText rows({"CDESCRIPCION", "NRECARGO", "CCUENTA", "CREFERENCIA"});
    for (const auto& t : company_store::paymentTypes(db, c.id)) {
      rows.add({t.nombre, t.col1, t.col2, t.col3});
    }
    return rows.str();
  });
}

std::string vendedorCaja(App& app, const Company& c, const std::string& p) {
  auto values = splitPositional(p);
  std::string name = values.empty() ? "" : trim(values[0]);
  if (name.empty()) throw Rechazo("Falta el nombre del vendedor.");
  auto user = app.db().with(
      [&](SQLite::Database& db) { return company_store::userByName(db, c.id, name); });
  if (!user || !user->activo) {
    throw Rechazo("El vendedor " + sinDelimitadores(name) + " no existe en la empresa.");
  }
  RowText rows({"NCODVENDEDOR"});
  rows.add({std::to_string(user->id)});
  return rows.str();
}

}  // namespace norvek::sandbox::handlers::proc
