/*
 * Reads companies, the global settings, users, warehouses, cash registers and payment types, and
 * writes selected company settings. A company is found by one of four keys through a single
 * helper, and its id then scopes the queries on users, places and payment types. Single lookups
 * return nullopt when no row matches, whereas the global settings fall back to empty strings.
 * Company rows go through the shared column mapping; the smaller types are filled by column
 * position, so their SELECT lists must keep the order of the struct members.
 */
#include "store/company_store.hpp"

#include "store/row_mapping.hpp"

namespace norvek::sandbox {

// Pairs company columns with Company members for the generic row code. The rule and hours members
// are optionals, matching columns that update_settings can set to NULL.
template <>
struct rows::Table<Company> {
  static constexpr const char* kName = "company";
  static constexpr bool kKeyed = true;
  template <typename R, typename Visit>
  static void fields(R& c, Visit&& v) {
    v("directory_code", c.directory_code);
    v("token", c.token);
    v("ckey", c.ckey);
    v("cbd", c.cbd);
    v("ccontrasenia", c.ccontrasenia);
    v("cusercrea", c.cusercrea);
    v("clocalhost", c.clocalhost);
    v("razon_social", c.razon_social);
    v("ruc", c.ruc);
    v("direccion", c.direccion);
    v("whatsapp_folder", c.whatsapp_folder);
    v("receipt_service_url", c.receipt_service_url);
    v("rule_codigo_barra", c.rule_codigo_barra);
    v("rule_stock_obligatorio", c.rule_stock_obligatorio);
    v("rule_notificaciones", c.rule_notificaciones);
    v("admin_phone", c.admin_phone);
    // The column name differs from the member name here, and update_settings writes the same
    // column by its long name.
    v("emission_concurrency_limit", c.emission_limit);
    v("hours_open", c.hours_open);
    v("hours_close", c.hours_close);
    v("support_email", c.support_email);
  }
};

}  // namespace norvek::sandbox

namespace norvek::sandbox::company_store {
namespace {
// Shared by the four lookups. The where text is pasted into the SQL, so it must be fixed text from
// this code with exactly one placeholder; the caller's value goes through the bind. If several
// rows match, only the first one stepped to is returned.
std::optional<Company> company_where(SQLite::Database& db, const std::string& where,
                                     const std::string& value) {
  SQLite::Statement q(db, rows::select_from<Company>() + " WHERE " + where);
  q.bind(1, value);
  if (!q.executeStep()) return std::nullopt;
  return rows::read<Company>(q);
}
}  // namespace

// An empty token returns before the query, so it cannot match a company whose stored token is an
// empty string.
std::optional<Company> by_token(SQLite::Database& db, const std::string& token) {
  if (token.empty()) return std::nullopt;
  return company_where(db, "token = ?", token);
}

// Rejects an empty key for the same reason as by_token.
std::optional<Company> by_ckey(SQLite::Database& db, const std::string& ckey) {
  if (ckey.empty()) return std::nullopt;
  return company_where(db, "ckey = ?", ckey);
}

std::optional<Company> by_code(SQLite::Database& db, const std::string& directory_code) {
  return company_where(db, "directory_code = ?", directory_code);
}

// The id is bound as text because the helper takes a string. This relies on the id column having
// integer affinity, with which SQLite turns '7' into 7 before comparing; without affinity the two
// would differ.
std::optional<Company> by_id(SQLite::Database& db, std::int64_t id) {
  return company_where(db, "id = ?", std::to_string(id));
}

// Reads the single settings row with id 1. If it is absent, the caller still gets a GlobalSetting,
// with all four strings empty.
GlobalSetting global_setting(SQLite::Database& db) {
  SQLite::Statement q(db,
                      "SELECT print_queue_token, stock_check_token, support_phone, "
                      "default_admin_phone FROM global_setting WHERE id = 1");
  GlobalSetting g;
  if (q.executeStep()) {
    g.print_queue_token = q.getColumn(0).getString();
    g.stock_check_token = q.getColumn(1).getString();
    g.support_phone = q.getColumn(2).getString();
    g.default_admin_phone = q.getColumn(3).getString();
  }
  return g;
}

// Lists active users only, so activo is true in all returned entries. The password hash comes
// along, which matters if the result is passed on to a response.
std::vector<User> users(SQLite::Database& db, std::int64_t company_id) {
  SQLite::Statement q(db,
                      "SELECT id, nombre, password_hash, activo FROM app_user "
                      "WHERE company_id = ? AND activo = 1 ORDER BY id");
  q.bind(1, company_id);
  std::vector<User> out;
  while (q.executeStep()) {
    // The integer flag becomes a bool: any nonzero value counts as active.
    out.push_back({q.getColumn(0).getInt64(), q.getColumn(1).getString(),
                   q.getColumn(2).getString(), q.getColumn(3).getInt() != 0});
  }
  return out;
}

// Unlike users, this also returns inactive users, so a caller that admits someone must test activo
// itself.
std::optional<User> user_by_name(SQLite::Database& db, std::int64_t company_id,
                                 const std::string& name) {
  SQLite::Statement q(db,
                      "SELECT id, nombre, password_hash, activo FROM app_user "
                      "WHERE company_id = ? AND nombre = ?");
  q.bind(1, company_id);
  q.bind(2, name);
  if (!q.executeStep()) return std::nullopt;
  return User{q.getColumn(0).getInt64(), q.getColumn(1).getString(), q.getColumn(2).getString(),
              q.getColumn(3).getInt() != 0};
}

std::vector<CodeName> warehouses(SQLite::Database& db, std::int64_t company_id) {
  SQLite::Statement q(db, "SELECT id, nombre FROM warehouse WHERE company_id = ? ORDER BY id");
  q.bind(1, company_id);
  std::vector<CodeName> out;
  while (q.executeStep()) out.push_back({q.getColumn(0).getInt64(), q.getColumn(1).getString()});
  return out;
}

// Testing company and id together means that the id of another company's warehouse gives nullopt
// instead of that warehouse.
std::optional<CodeName> warehouse(SQLite::Database& db, std::int64_t company_id, std::int64_t id) {
  SQLite::Statement q(db, "SELECT id, nombre FROM warehouse WHERE company_id = ? AND id = ?");
  q.bind(1, company_id);
  q.bind(2, id);
  if (!q.executeStep()) return std::nullopt;
  return CodeName{q.getColumn(0).getInt64(), q.getColumn(1).getString()};
}

std::optional<CodeName> warehouse_by_name(SQLite::Database& db, std::int64_t company_id,
                                          const std::string& name) {
  SQLite::Statement q(db, "SELECT id, nombre FROM warehouse WHERE company_id = ? AND nombre = ?");
  q.bind(1, company_id);
  q.bind(2, name);
  if (!q.executeStep()) return std::nullopt;
  return CodeName{q.getColumn(0).getInt64(), q.getColumn(1).getString()};
}

// The five columns fill CashRegister by position. Four of them are strings, so swapping two would
// still compile and silently mix up the values; cash_register repeats the same order.
std::vector<CashRegister> cash_registers(SQLite::Database& db, std::int64_t company_id) {
  SQLite::Statement q(db,
                      "SELECT id, nombre, nro_caja, usuario_caja, nombre_caja FROM cash_register "
                      "WHERE company_id = ? ORDER BY id");
  q.bind(1, company_id);
  std::vector<CashRegister> out;
  while (q.executeStep()) {
    out.push_back({q.getColumn(0).getInt64(), q.getColumn(1).getString(),
                   q.getColumn(2).getString(), q.getColumn(3).getString(),
                   q.getColumn(4).getString()});
  }
  return out;
}

// As with warehouse, an id that belongs to another company is treated as not found.
std::optional<CashRegister> cash_register(SQLite::Database& db, std::int64_t company_id,
                                          std::int64_t id) {
  SQLite::Statement q(db,
                      "SELECT id, nombre, nro_caja, usuario_caja, nombre_caja FROM cash_register "
                      "WHERE company_id = ? AND id = ?");
  q.bind(1, company_id);
  q.bind(2, id);
  if (!q.executeStep()) return std::nullopt;
  return CashRegister{q.getColumn(0).getInt64(), q.getColumn(1).getString(),
                      q.getColumn(2).getString(), q.getColumn(3).getString(),
                      q.getColumn(4).getString()};
}

// Ordering is by sort alone, so types with equal sort values have no guaranteed order among
// themselves.
std::vector<PaymentType> payment_types(SQLite::Database& db, std::int64_t company_id) {
  SQLite::Statement q(db,
                      "SELECT nombre, col1, col2, col3 FROM payment_type WHERE company_id = ? "
                      "ORDER BY sort");
  q.bind(1, company_id);
  std::vector<PaymentType> out;
  while (q.executeStep()) {
    out.push_back({q.getColumn(0).getString(), q.getColumn(1).getString(),
                   q.getColumn(2).getString(), q.getColumn(3).getString()});
  }
  return out;
}

// Runs a separate UPDATE for each setting given. Without a surrounding transaction, a failure
// halfway leaves the earlier ones stored. An unknown company id changes nothing and raises no
// error.
void update_settings(SQLite::Database& db, std::int64_t company_id,
                     const std::optional<std::string>& hours_open,
                     const std::optional<std::string>& hours_close,
                     const std::optional<std::string>& rule_codigo_barra,
                     const std::optional<std::string>& rule_stock_obligatorio,
                     const std::optional<std::string>& rule_notificaciones,
                     std::optional<int> emission_limit) {
  // The column name is concatenated because SQL placeholders can stand for values only, not for
  // names. It must therefore stay one of the literals passed below.
  auto set = [&](const char* column, const std::optional<std::string>& value) {
    if (!value) return;
    SQLite::Statement q(db, std::string("UPDATE company SET ") + column + " = ? WHERE id = ?");
    if (value->empty()) {
      // A bind with an index and no value binds NULL. Example: hours_open holding "" clears the
      // column, "08:00" stores that text, and an empty optional never reaches this point.
      q.bind(1);
    } else {
      q.bind(1, *value);
    }
    q.bind(2, company_id);
    q.exec();
  };
  set("hours_open", hours_open);
  set("hours_close", hours_close);
  set("rule_codigo_barra", rule_codigo_barra);
  set("rule_stock_obligatorio", rule_stock_obligatorio);
  set("rule_notificaciones", rule_notificaciones);
  // Handled apart from the lambda because the value is an integer. It has no way to store NULL:
  // the limit is either replaced or left alone.
  if (emission_limit) {
    SQLite::Statement q(db, "UPDATE company SET emission_concurrency_limit = ? WHERE id = ?");
    q.bind(1, *emission_limit);
    q.bind(2, company_id);
    q.exec();
  }
}

}  // namespace norvek::sandbox::company_store
