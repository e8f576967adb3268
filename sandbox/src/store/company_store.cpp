#include "store/company_store.hpp"

namespace norvek::sandbox::company_store {
namespace {
const char* const kCompanyColumns =
    "id, directory_code, token, ckey, cbd, ccontrasenia, cusercrea, clocalhost, razon_social, ruc, "
    "direccion, whatsapp_folder, receipt_service_url, rule_codigo_barra, rule_stock_obligatorio, "
    "rule_notificaciones, admin_phone, emission_concurrency_limit, hours_open, hours_close, "
    "support_email";

std::optional<std::string> nullableText(const SQLite::Column& c) {
  if (c.isNull()) return std::nullopt;
  return c.getString();
}

std::optional<Company> companyWhere(SQLite::Database& db, const std::string& where,
                                    const std::string& value) {
  SQLite::Statement q(db,
                      std::string("SELECT ") + kCompanyColumns + " FROM company WHERE " + where);
  q.bind(1, value);
  if (!q.executeStep()) return std::nullopt;
  Company c;
  c.id = q.getColumn(0).getInt64();
  c.directoryCode = q.getColumn(1).getString();
  c.token = q.getColumn(2).getString();
  c.ckey = q.getColumn(3).getString();
  c.cbd = q.getColumn(4).getString();
  c.ccontrasenia = q.getColumn(5).getString();
  c.cusercrea = q.getColumn(6).getString();
  c.clocalhost = q.getColumn(7).getString();
  c.razonSocial = q.getColumn(8).getString();
  c.ruc = q.getColumn(9).getString();
  c.direccion = q.getColumn(10).getString();
  c.whatsappFolder = q.getColumn(11).getString();
  c.receiptServiceUrl = q.getColumn(12).getString();
  c.ruleCodigoBarra = nullableText(q.getColumn(13));
  c.ruleStockObligatorio = nullableText(q.getColumn(14));
  c.ruleNotificaciones = nullableText(q.getColumn(15));
  c.adminPhone = q.getColumn(16).getString();
  c.emissionLimit = q.getColumn(17).getInt();
  c.hoursOpen = nullableText(q.getColumn(18));
  c.hoursClose = nullableText(q.getColumn(19));
  c.supportEmail = q.getColumn(20).getString();
  return c;
}
}  // namespace

std::optional<Company> byToken(SQLite::Database& db, const std::string& token) {
  if (token.empty()) return std::nullopt;
  return companyWhere(db, "token = ?", token);
}

std::optional<Company> byCkey(SQLite::Database& db, const std::string& ckey) {
  if (ckey.empty()) return std::nullopt;
  return companyWhere(db, "ckey = ?", ckey);
}

std::optional<Company> byCode(SQLite::Database& db, const std::string& directoryCode) {
  return companyWhere(db, "directory_code = ?", directoryCode);
}

std::optional<Company> byId(SQLite::Database& db, std::int64_t id) {
  return companyWhere(db, "id = ?", std::to_string(id));
}

GlobalSetting globalSetting(SQLite::Database& db) {
  SQLite::Statement q(db,
                      "SELECT print_queue_token, stock_check_token, support_phone, "
                      "default_admin_phone FROM global_setting WHERE id = 1");
  GlobalSetting g;
  if (q.executeStep()) {
    g.printQueueToken = q.getColumn(0).getString();
    g.stockCheckToken = q.getColumn(1).getString();
    g.supportPhone = q.getColumn(2).getString();
    g.defaultAdminPhone = q.getColumn(3).getString();
  }
  return g;
}

std::vector<User> users(SQLite::Database& db, std::int64_t companyId) {
  SQLite::Statement q(db,
                      "SELECT id, nombre, password_hash, activo FROM app_user "
                      "WHERE company_id = ? AND activo = 1 ORDER BY id");
  q.bind(1, companyId);
  std::vector<User> out;
  while (q.executeStep()) {
    out.push_back({q.getColumn(0).getInt64(), q.getColumn(1).getString(),
                   q.getColumn(2).getString(), q.getColumn(3).getInt() != 0});
  }
  return out;
}

std::optional<User> userByName(SQLite::Database& db, std::int64_t companyId,
                               const std::string& name) {
  SQLite::Statement q(db,
                      "SELECT id, nombre, password_hash, activo FROM app_user "
                      "WHERE company_id = ? AND nombre = ?");
  q.bind(1, companyId);
  q.bind(2, name);
  if (!q.executeStep()) return std::nullopt;
  return User{q.getColumn(0).getInt64(), q.getColumn(1).getString(), q.getColumn(2).getString(),
              q.getColumn(3).getInt() != 0};
}

std::vector<CodeName> warehouses(SQLite::Database& db, std::int64_t companyId) {
  SQLite::Statement q(db, "SELECT id, nombre FROM warehouse WHERE company_id = ? ORDER BY id");
  q.bind(1, companyId);
  std::vector<CodeName> out;
  while (q.executeStep()) out.push_back({q.getColumn(0).getInt64(), q.getColumn(1).getString()});
  return out;
}

std::optional<CodeName> warehouse(SQLite::Database& db, std::int64_t companyId, std::int64_t id) {
  SQLite::Statement q(db, "SELECT id, nombre FROM warehouse WHERE company_id = ? AND id = ?");
  q.bind(1, companyId);
  q.bind(2, id);
  if (!q.executeStep()) return std::nullopt;
  return CodeName{q.getColumn(0).getInt64(), q.getColumn(1).getString()};
}

std::optional<CodeName> warehouseByName(SQLite::Database& db, std::int64_t companyId,
                                        const std::string& name) {
  SQLite::Statement q(db, "SELECT id, nombre FROM warehouse WHERE company_id = ? AND nombre = ?");
  q.bind(1, companyId);
  q.bind(2, name);
  if (!q.executeStep()) return std::nullopt;
  return CodeName{q.getColumn(0).getInt64(), q.getColumn(1).getString()};
}

std::vector<CashRegister> cashRegisters(SQLite::Database& db, std::int64_t companyId) {
  SQLite::Statement q(db,
                      "SELECT id, nombre, nro_caja, usuario_caja, nombre_caja FROM cash_register "
                      "WHERE company_id = ? ORDER BY id");
  q.bind(1, companyId);
  std::vector<CashRegister> out;
  while (q.executeStep()) {
    out.push_back({q.getColumn(0).getInt64(), q.getColumn(1).getString(),
                   q.getColumn(2).getString(), q.getColumn(3).getString(),
                   q.getColumn(4).getString()});
  }
  return out;
}

std::optional<CashRegister> cashRegister(SQLite::Database& db, std::int64_t companyId,
                                         std::int64_t id) {
  SQLite::Statement q(db,
                      "SELECT id, nombre, nro_caja, usuario_caja, nombre_caja FROM cash_register "
                      "WHERE company_id = ? AND id = ?");
  q.bind(1, companyId);
  q.bind(2, id);
  if (!q.executeStep()) return std::nullopt;
  return CashRegister{q.getColumn(0).getInt64(), q.getColumn(1).getString(),
                      q.getColumn(2).getString(), q.getColumn(3).getString(),
                      q.getColumn(4).getString()};
}

std::vector<PaymentType> paymentTypes(SQLite::Database& db, std::int64_t companyId) {
  SQLite::Statement q(db,
                      "SELECT nombre, col1, col2, col3 FROM payment_type WHERE company_id = ? "
                      "ORDER BY sort");
  q.bind(1, companyId);
  std::vector<PaymentType> out;
  while (q.executeStep()) {
    out.push_back({q.getColumn(0).getString(), q.getColumn(1).getString(),
                   q.getColumn(2).getString(), q.getColumn(3).getString()});
  }
  return out;
}

void updateSettings(SQLite::Database& db, std::int64_t companyId,
                    const std::optional<std::string>& hoursOpen,
                    const std::optional<std::string>& hoursClose,
                    const std::optional<std::string>& ruleCodigoBarra,
                    const std::optional<std::string>& ruleStockObligatorio,
                    const std::optional<std::string>& ruleNotificaciones,
                    std::optional<int> emissionLimit) {
  auto set = [&](const char* column, const std::optional<std::string>& value) {
    if (!value) return;
    SQLite::Statement q(db, std::string("UPDATE company SET ") + column + " = ? WHERE id = ?");
    if (value->empty()) {
      q.bind(1);
    } else {
      q.bind(1, *value);
    }
    q.bind(2, companyId);
    q.exec();
  };
  set("hours_open", hoursOpen);
  set("hours_close", hoursClose);
  set("rule_codigo_barra", ruleCodigoBarra);
  set("rule_stock_obligatorio", ruleStockObligatorio);
  set("rule_notificaciones", ruleNotificaciones);
  if (emissionLimit) {
    SQLite::Statement q(db, "UPDATE company SET emission_concurrency_limit = ? WHERE id = ?");
    q.bind(1, *emissionLimit);
    q.bind(2, companyId);
    q.exec();
  }
}

}  // namespace norvek::sandbox::company_store
