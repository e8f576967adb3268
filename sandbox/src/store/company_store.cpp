#include "store/company_store.hpp"

#include "store/row_mapping.hpp"

namespace norvek::sandbox {

template <>
struct rows::Table<Company> {
  static constexpr const char* kName = "company";
  static constexpr bool kKeyed = true;
  template <typename R, typename Visit>
  static void fields(R& c, Visit&& v) {
    v("directory_code", c.directoryCode);
    v("token", c.token);
    v("ckey", c.ckey);
    v("cbd", c.cbd);
    v("ccontrasenia", c.ccontrasenia);
    v("cusercrea", c.cusercrea);
    v("clocalhost", c.clocalhost);
    v("razon_social", c.razonSocial);
    v("ruc", c.ruc);
    v("direccion", c.direccion);
    v("whatsapp_folder", c.whatsappFolder);
    v("receipt_service_url", c.receiptServiceUrl);
    v("rule_codigo_barra", c.ruleCodigoBarra);
    v("rule_stock_obligatorio", c.ruleStockObligatorio);
    v("rule_notificaciones", c.ruleNotificaciones);
    v("admin_phone", c.adminPhone);
    v("emission_concurrency_limit", c.emissionLimit);
    v("hours_open", c.hoursOpen);
    v("hours_close", c.hoursClose);
    v("support_email", c.supportEmail);
  }
};

}  // namespace norvek::sandbox

namespace norvek::sandbox::company_store {
namespace {
std::optional<Company> companyWhere(SQLite::Database& db, const std::string& where,
                                    const std::string& value) {
  SQLite::Statement q(db, rows::selectFrom<Company>() + " WHERE " + where);
  q.bind(1, value);
  if (!q.executeStep()) return std::nullopt;
  return rows::read<Company>(q);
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
