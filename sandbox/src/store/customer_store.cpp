/*
 * Finds, adds and updates a company's customers, and looks up people or firms in a separate
 * identity registry. Customer queries are limited to one company, while the registry is shared by
 * all of them. Customer rows are read and inserted through the shared column mapping, and lookups
 * return nullopt when nothing matches.
 */
#include "store/customer_store.hpp"

#include <SQLiteCpp/VariadicBind.h>

#include "store/row_mapping.hpp"

namespace norvek::sandbox {

// Pairs customer columns with Customer members; both SELECT and INSERT depend on this list.
template <>
struct rows::Table<Customer> {
  static constexpr const char* kName = "customer";
  static constexpr bool kKeyed = true;
  template <typename R, typename Visit>
  static void fields(R& c, Visit&& v) {
    v("company_id", c.company_id);
    v("tipo_doc", c.tipo_doc);
    v("numero", c.numero);
    v("razon_social", c.razon_social);
    v("domicilio_fiscal", c.domicilio_fiscal);
    v("direccion", c.direccion);
    v("telefono", c.telefono);
  }
};

}  // namespace norvek::sandbox

namespace norvek::sandbox::customer_store {
namespace {
// Fixes the company id as parameter 1, so the condition's own value is parameter 2. A condition
// containing OR needs parentheses, because AND binds tighter and would otherwise let rows of other
// companies through.
std::string select_where(const std::string& condition) {
  return rows::select_from<Customer>() + " WHERE company_id = ? AND " + condition;
}
}  // namespace

std::optional<Customer> by_number(SQLite::Database& db, std::int64_t company_id,
                                  const std::string& numero) {
  SQLite::Statement q(db, select_where("numero = ?"));
  q.bind(1, company_id);
  q.bind(2, numero);
  if (!q.executeStep()) return std::nullopt;
  return rows::read<Customer>(q);
}

std::optional<Customer> by_id(SQLite::Database& db, std::int64_t company_id, std::int64_t id) {
  SQLite::Statement q(db, select_where("id = ?"));
  q.bind(1, company_id);
  q.bind(2, id);
  if (!q.executeStep()) return std::nullopt;
  return rows::read<Customer>(q);
}

// Works on a copy so that the company_id argument overrides whatever the passed customer holds.
std::int64_t insert(SQLite::Database& db, std::int64_t company_id, const Customer& c) {
  Customer row = c;
  row.company_id = company_id;
  return rows::insert(db, row);
}

// An empty argument keeps the stored value, so this cannot clear a field. An unknown number
// changes nothing.
void update_contact(SQLite::Database& db, std::int64_t company_id, const std::string& numero,
                    const std::string& telefono, const std::string& direccion) {
  SQLite::Statement q(db,
                      "UPDATE customer SET telefono = CASE WHEN ? <> '' THEN ? ELSE telefono END, "
                      "direccion = CASE WHEN ? <> '' THEN ? ELSE direccion END "
                      "WHERE company_id = ? AND numero = ?");
  // Each contact value is bound twice, once for the emptiness test and once as the new value.
  SQLite::bind(q, telefono, telefono, direccion, direccion, company_id, numero);
  q.exec();
}

std::optional<Identity> registry_lookup(SQLite::Database& db, const std::string& numero) {
  SQLite::Statement q(db,
                      "SELECT numero, tipo, razon_social, domicilio FROM identity_registry "
                      "WHERE numero = ?");
  q.bind(1, numero);
  if (!q.executeStep()) return std::nullopt;
  return Identity{q.getColumn(0).getString(), q.getColumn(1).getString(),
                  q.getColumn(2).getString(), q.getColumn(3).getString()};
}

}  // namespace norvek::sandbox::customer_store
