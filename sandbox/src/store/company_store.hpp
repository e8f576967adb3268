// SQL of the company and its people and places: company, global_setting, app_user,
// warehouse, cash_register, payment_type.
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>
#include <cstdint>

#include <optional>
#include <string>
#include <vector>

namespace norvek::sandbox {

// One company row, loaded whole by the by_... lookups. It includes credentials such as token and
// ccontrasenia, so take care when logging or serializing it.
struct Company {
  std::int64_t id = 0;
  std::string directory_code, token, ckey, cbd, ccontrasenia, cusercrea, clocalhost;
  std::string razon_social, ruc, direccion, whatsapp_folder, receipt_service_url;
  // Optional so that a switch that was never set (NULL) stays distinct from one holding a text.
  std::optional<std::string> rule_codigo_barra, rule_stock_obligatorio, rule_notificaciones;
  std::string admin_phone;
  // Starts at 4 in a Company built in code.
  int emission_limit = 4;
  // Either hour can be absent on its own; code that compares times must handle an empty optional
  // first.
  std::optional<std::string> hours_open, hours_close;
  std::string support_email;
};

// Settings shared by all companies, hence no company id. Empty strings can also mean that the
// settings row is missing.
struct GlobalSetting {
  std::string print_queue_token, stock_check_token, support_phone, default_admin_phone;
};

// Filled by position from a SELECT, so changing the member order means changing both user queries.
struct User {
  std::int64_t id = 0;
  std::string nombre, password_hash;
  bool activo = true;
};

// A plain id and name pair, used for warehouses here and for product families in the catalog,
// where nombre carries the family's descripcion.
struct CodeName {
  std::int64_t id = 0;
  std::string nombre;
};

// Both cash register queries fill this by position; keep the member order in step with them.
struct CashRegister {
  std::int64_t id = 0;
  std::string nombre, nro_caja, usuario_caja, nombre_caja;
};

// Carries no id: a payment type is identified by its name, and its position comes from the query
// order.
struct PaymentType {
  std::string nombre, col1, col2, col3;
};

namespace company_store {
// Returns nullopt for an empty token without querying.
std::optional<Company> by_token(SQLite::Database& db, const std::string& token);
std::optional<Company> by_ckey(SQLite::Database& db, const std::string& ckey);
std::optional<Company> by_code(SQLite::Database& db, const std::string& directory_code);
std::optional<Company> by_id(SQLite::Database& db, std::int64_t id);
// Does not signal a missing row; the fields are then empty.
GlobalSetting global_setting(SQLite::Database& db);

std::vector<User> users(SQLite::Database& db, std::int64_t company_id);
// May return an inactive user; check activo.
std::optional<User> user_by_name(SQLite::Database& db, std::int64_t company_id,
                                 const std::string& name);
std::vector<CodeName> warehouses(SQLite::Database& db, std::int64_t company_id);
std::optional<CodeName> warehouse(SQLite::Database& db, std::int64_t company_id, std::int64_t id);
// Compares the whole name, not a part of it.
std::optional<CodeName> warehouse_by_name(SQLite::Database& db, std::int64_t company_id,
                                          const std::string& name);
std::vector<CashRegister> cash_registers(SQLite::Database& db, std::int64_t company_id);
std::optional<CashRegister> cash_register(SQLite::Database& db, std::int64_t company_id,
                                          std::int64_t id);
std::vector<PaymentType> payment_types(SQLite::Database& db, std::int64_t company_id);

// Test control: working hours, switches and emission limit. Empty optional = leave as is;
// an optional holding "" stores NULL.
void update_settings(SQLite::Database& db, std::int64_t company_id,
                     const std::optional<std::string>& hours_open,
                     const std::optional<std::string>& hours_close,
                     const std::optional<std::string>& rule_codigo_barra,
                     const std::optional<std::string>& rule_stock_obligatorio,
                     const std::optional<std::string>& rule_notificaciones,
                     std::optional<int> emission_limit);
}  // namespace company_store

}  // namespace norvek::sandbox
