// Procedures about the company itself: its users, warehouses, cash registers, switches and
// payment types.
#include "handlers/common.hpp"
#include "handlers/handlers.hpp"
#include "text.hpp"

namespace norvek::sandbox::handlers::proc {

// Answers questions about one company whose token has already been resolved to a Company. The
// listings name their columns in a RowText and add a row per record, so values must keep the order
// of the column names. configuration answers JSON from the Company alone, without touching the
// database, and seller_code is the one that reads its parameter text.
std::string users(App& app, const Company& c, const std::string&) {
  return app.db().with([&](SQLite::Database& db) {
    RowText rows({"NCODUSUARIO", "CNOMBRE"});
    for (const auto& u : company_store::users(db, c.id)) rows.add({std::to_string(u.id), u.nombre});
    return rows.str();
  });
}

std::string warehouses(App& app, const Company& c, const std::string&) {
  return app.db().with([&](SQLite::Database& db) {
    RowText rows({"NCODALMACEN", "CALAMCENDESC"});
    for (const auto& w : company_store::warehouses(db, c.id)) {
      rows.add({std::to_string(w.id), w.nombre});
    }
    return rows.str();
  });
}

std::string cash_registers(App& app, const Company& c, const std::string&) {
  return app.db().with([&](SQLite::Database& db) {
    RowText rows({"NCODCAJA", "CNOMBRECAJA"});
    for (const auto& r : company_store::cash_registers(db, c.id)) {
      rows.add({std::to_string(r.id), r.nombre});
    }
    return rows.str();
  });
}

std::string configuration(App&, const Company& c, const std::string&) {
  // Each switch is optional: one that was never set is left out, while one set to false is sent as
  // false. With none set the answer is {}.
  json rules = json::object();
  if (c.rule_codigo_barra) rules["activarCodigoBarra"] = *c.rule_codigo_barra;
  if (c.rule_stock_obligatorio) rules["activarStockObligatorio"] = *c.rule_stock_obligatorio;
  if (c.rule_notificaciones) rules["mostrarNotificaciones"] = *c.rule_notificaciones;
  return rules.dump();
}

std::string payment_types(App& app, const Company& c, const std::string&) {
  return app.db().with([&](SQLite::Database& db) {
    RowText rows({"CDESCRIPCION", "NRECARGO", "CCUENTA", "CREFERENCIA"});
    for (const auto& t : company_store::payment_types(db, c.id)) {
      // The generic col1 to col3 get their meaning from their position under the header, so
      // reordering either side would mislabel them.
      rows.add({t.nombre, t.col1, t.col2, t.col3});
    }
    return rows.str();
  });
}

std::string seller_code(App& app, const Company& c, const std::string& p) {
  auto values = split_positional(p);
  std::string name = values.empty() ? "" : trim(values[0]);
  if (name.empty()) throw Refusal("Falta el nombre del vendedor.");
  auto user = app.db().with(
      [&](SQLite::Database& db) { return company_store::user_by_name(db, c.id, name); });
  // An inactive user is refused with the same message as an unknown one.
  if (!user || !user->activo) {
    throw Refusal("El vendedor " + without_delimiters(name) + " no existe en la empresa.");
  }
  RowText rows({"NCODVENDEDOR"});
  rows.add({std::to_string(user->id)});
  return rows.str();
}

}  // namespace norvek::sandbox::handlers::proc
