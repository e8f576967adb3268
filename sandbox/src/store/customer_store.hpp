// SQL of customers and of the simulated identity registry (the DNI/RUC source).
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>
#include <cstdint>

#include <optional>
#include <string>

namespace norvek::sandbox {

// A customer belongs to one company; insert takes the company from its own argument, not from
// company_id here.
struct Customer {
  std::int64_t id = 0, company_id = 0;
  std::string tipo_doc, numero, razon_social, domicilio_fiscal, direccion, telefono;
};

// A registry entry, not tied to any company and filled by position in this member order.
struct Identity {
  std::string numero, tipo, razon_social, domicilio;
};

namespace customer_store {
std::optional<Customer> by_number(SQLite::Database& db, std::int64_t company_id,
                                  const std::string& numero);
std::optional<Customer> by_id(SQLite::Database& db, std::int64_t company_id, std::int64_t id);
std::int64_t insert(SQLite::Database& db, std::int64_t company_id, const Customer& c);
// Pass "" for a phone or address that should stay as it is.
void update_contact(SQLite::Database& db, std::int64_t company_id, const std::string& numero,
                    const std::string& telefono, const std::string& direccion);
// Reads the registry only; it creates no customer.
std::optional<Identity> registry_lookup(SQLite::Database& db, const std::string& numero);
}  // namespace customer_store

}  // namespace norvek::sandbox
