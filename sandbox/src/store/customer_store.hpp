// SQL of customers and of the simulated identity registry (the DNI/RUC source).
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>
#include <cstdint>

#include <optional>
#include <string>

namespace norvek::sandbox {

struct Customer {
  std::int64_t id = 0, companyId = 0;
  std::string tipoDoc, numero, razonSocial, domicilioFiscal, direccion, telefono;
};

struct Identity {
  std::string numero, tipo, razonSocial, domicilio;
};

namespace customer_store {
std::optional<Customer> byNumber(SQLite::Database& db, std::int64_t companyId,
                                 const std::string& numero);
std::optional<Customer> byId(SQLite::Database& db, std::int64_t companyId, std::int64_t id);
std::int64_t insert(SQLite::Database& db, std::int64_t companyId, const Customer& c);
void updateContact(SQLite::Database& db, std::int64_t companyId, const std::string& numero,
                   const std::string& telefono, const std::string& direccion);
std::optional<Identity> registryLookup(SQLite::Database& db, const std::string& numero);
}  // namespace customer_store

}  // namespace norvek::sandbox
