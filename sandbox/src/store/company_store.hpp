// SQL of the company and its people and places: company, global_setting, app_user,
// warehouse, cash_register, payment_type.
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>
#include <cstdint>

#include <optional>
#include <string>
#include <vector>

namespace norvek::sandbox {

struct Company {
  std::int64_t id = 0;
  std::string directoryCode, token, ckey, cbd, ccontrasenia, cusercrea, clocalhost;
  std::string razonSocial, ruc, direccion, whatsappFolder, receiptServiceUrl;
  std::optional<std::string> ruleCodigoBarra, ruleStockObligatorio, ruleNotificaciones;
  std::string adminPhone;
  int emissionLimit = 4;
  std::optional<std::string> hoursOpen, hoursClose;
  std::string supportEmail;
};

struct GlobalSetting {
  std::string printQueueToken, stockCheckToken, supportPhone, defaultAdminPhone;
};

struct User {
  std::int64_t id = 0;
  std::string nombre, passwordHash;
  bool activo = true;
};

struct CodeName {
  std::int64_t id = 0;
  std::string nombre;
};

struct CashRegister {
  std::int64_t id = 0;
  std::string nombre, nroCaja, usuarioCaja, nombreCaja;
};

struct PaymentType {
  std::string nombre, col1, col2, col3;
};

namespace company_store {
std::optional<Company> byToken(SQLite::Database& db, const std::string& token);
std::optional<Company> byCkey(SQLite::Database& db, const std::string& ckey);
std::optional<Company> byCode(SQLite::Database& db, const std::string& directoryCode);
std::optional<Company> byId(SQLite::Database& db, std::int64_t id);
GlobalSetting globalSetting(SQLite::Database& db);

std::vector<User> users(SQLite::Database& db, std::int64_t companyId);
std::optional<User> userByName(SQLite::Database& db, std::int64_t companyId,
                               const std::string& name);
std::vector<CodeName> warehouses(SQLite::Database& db, std::int64_t companyId);
std::optional<CodeName> warehouse(SQLite::Database& db, std::int64_t companyId, std::int64_t id);
std::optional<CodeName> warehouseByName(SQLite::Database& db, std::int64_t companyId,
                                        const std::string& name);
std::vector<CashRegister> cashRegisters(SQLite::Database& db, std::int64_t companyId);
std::optional<CashRegister> cashRegister(SQLite::Database& db, std::int64_t companyId,
                                         std::int64_t id);
std::vector<PaymentType> paymentTypes(SQLite::Database& db, std::int64_t companyId);

// Test control: working hours, switches and emission limit. Empty optional = leave as is;
// an optional holding "" stores NULL.
void updateSettings(SQLite::Database& db, std::int64_t companyId,
                    const std::optional<std::string>& hoursOpen,
                    const std::optional<std::string>& hoursClose,
                    const std::optional<std::string>& ruleCodigoBarra,
                    const std::optional<std::string>& ruleStockObligatorio,
                    const std::optional<std::string>& ruleNotificaciones,
                    std::optional<int> emissionLimit);
}  // namespace company_store

}  // namespace norvek::sandbox
