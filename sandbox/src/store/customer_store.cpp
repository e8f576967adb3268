#include "store/customer_store.hpp"

#include <SQLiteCpp/VariadicBind.h>

namespace norvek::sandbox::customer_store {
namespace {
Customer read(SQLite::Statement& q) {
  return Customer{q.getColumn(0).getInt64(),  q.getColumn(1).getString(),
                  q.getColumn(2).getString(), q.getColumn(3).getString(),
                  q.getColumn(4).getString(), q.getColumn(5).getString(),
                  q.getColumn(6).getString()};
}
const char* const kColumns =
    "SELECT id, tipo_doc, numero, razon_social, domicilio_fiscal, direccion, telefono "
    "FROM customer WHERE company_id = ? AND ";
}  // namespace

std::optional<Customer> byNumber(SQLite::Database& db, std::int64_t companyId,
                                 const std::string& numero) {
  SQLite::Statement q(db, std::string(kColumns) + "numero = ?");
  q.bind(1, companyId);
  q.bind(2, numero);
  if (!q.executeStep()) return std::nullopt;
  return read(q);
}

std::optional<Customer> byId(SQLite::Database& db, std::int64_t companyId, std::int64_t id) {
  SQLite::Statement q(db, std::string(kColumns) + "id = ?");
  q.bind(1, companyId);
  q.bind(2, id);
  if (!q.executeStep()) return std::nullopt;
  return read(q);
}

std::int64_t insert(SQLite::Database& db, std::int64_t companyId, const Customer& c) {
  SQLite::Statement q(db,
                      "INSERT INTO customer (company_id, tipo_doc, numero, razon_social, "
                      "domicilio_fiscal, direccion, telefono) VALUES (?, ?, ?, ?, ?, ?, ?)");
  SQLite::bind(q, companyId, c.tipoDoc, c.numero, c.razonSocial, c.domicilioFiscal, c.direccion,
               c.telefono);
  q.exec();
  return db.getLastInsertRowid();
}

void updateContact(SQLite::Database& db, std::int64_t companyId, const std::string& numero,
                   const std::string& telefono, const std::string& direccion) {
  SQLite::Statement q(db,
                      "UPDATE customer SET telefono = CASE WHEN ? <> '' THEN ? ELSE telefono END, "
                      "direccion = CASE WHEN ? <> '' THEN ? ELSE direccion END "
                      "WHERE company_id = ? AND numero = ?");
  SQLite::bind(q, telefono, telefono, direccion, direccion, companyId, numero);
  q.exec();
}

std::optional<Identity> registryLookup(SQLite::Database& db, const std::string& numero) {
  SQLite::Statement q(db,
                      "SELECT numero, tipo, razon_social, domicilio FROM identity_registry "
                      "WHERE numero = ?");
  q.bind(1, numero);
  if (!q.executeStep()) return std::nullopt;
  return Identity{q.getColumn(0).getString(), q.getColumn(1).getString(),
                  q.getColumn(2).getString(), q.getColumn(3).getString()};
}

}  // namespace norvek::sandbox::customer_store
