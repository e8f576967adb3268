/*
 * Stores and finds uploaded files, and reads the accountant's login, service settings and monthly
 * or other period reports. Every function prepares its own statement, binds the values it is given
 * and keeps nothing between calls. No transaction is opened here, so a write commits at once
 * unless the caller already has one open. A missing single row comes back as an empty result, not
 * as an exception.
 */
#include "store/file_store.hpp"

#include <SQLiteCpp/VariadicBind.h>

#include "text.hpp"

namespace norvek::sandbox::file_store {

// OR IGNORE skips a row that breaks a uniqueness rule instead of throwing. exec() then reports 0
// changed rows, which gives false, and the bytes stored earlier stay as they were.
bool insert(SQLite::Database& db, const StoredFile& f, const std::string& at) {
  SQLite::Statement q(db,
                      "INSERT OR IGNORE INTO stored_file (name, mime, bytes, uploaded_at) "
                      "VALUES (?,?,?,?)");
  q.bind(1, f.name);
  q.bind(2, f.mime);
  // Bound as a blob with its length, so zero bytes inside the file survive. The length is an int,
  // which limits a file to less than 2 GiB.
  q.bind(3, f.bytes.data(), static_cast<int>(f.bytes.size()));
  q.bind(4, at);
  return q.exec() > 0;
}

std::optional<StoredFile> by_name(SQLite::Database& db, const std::string& name) {
  SQLite::Statement q(db, "SELECT name, mime, bytes FROM stored_file WHERE name = ?");
  q.bind(1, name);
  if (!q.executeStep()) return std::nullopt;
  StoredFile f;
  f.name = q.getColumn(0).getString();
  f.mime = q.getColumn(1).getString();
  auto blob = q.getColumn(2);
  // The blob pointer belongs to the statement and dies with it, so the bytes are copied into f
  // before q goes out of scope.
  f.bytes.assign(static_cast<const char*>(blob.getBlob()),
                 static_cast<std::size_t>(blob.getBytes()));
  return f;
}

// Without a row the result is an empty string, so callers cannot tell that case from a stored
// empty key.
std::string image_host_key(SQLite::Database& db) {
  SQLite::Statement q(db, "SELECT api_key FROM image_host WHERE id = 1");
  return q.executeStep() ? q.getColumn(0).getString() : std::string();
}

std::optional<AccountantService> accountant_service(SQLite::Database& db) {
  SQLite::Statement q(db,
                      "SELECT usuario, contrasenia, servidor, baseddatos, bdkey "
                      "FROM accountant_service WHERE id = 1");
  if (!q.executeStep()) return std::nullopt;
  // Filled by position: the SELECT list must keep the member order of AccountantService. All five
  // are strings, so a swap would still compile.
  return AccountantService{q.getColumn(0).getString(), q.getColumn(1).getString(),
                           q.getColumn(2).getString(), q.getColumn(3).getString(),
                           q.getColumn(4).getString()};
}

// Only looks the account up. No password is checked here; the stored hash is handed to the caller.
std::optional<Accountant> accountant(SQLite::Database& db, const std::string& cusuario) {
  SQLite::Statement q(db,
                      "SELECT id, company_id, cusuario, password_hash, is_admin FROM accountant "
                      "WHERE cusuario = ?");
  q.bind(1, cusuario);
  if (!q.executeStep()) return std::nullopt;
  Accountant a;
  a.id = q.getColumn(0).getInt64();
  a.company_id = q.getColumn(1).getInt64();
  a.cusuario = q.getColumn(2).getString();
  a.password_hash = q.getColumn(3).getString();
  a.is_admin = q.getColumn(4).getInt() != 0;
  return a;
}

std::vector<AccountantReport> reports(SQLite::Database& db, std::int64_t company_id) {
  SQLite::Statement q(db,
                      "SELECT periodo, file_name FROM accountant_report WHERE company_id = ? "
                      "ORDER BY rowid");
  q.bind(1, company_id);
  std::vector<AccountantReport> out;
  while (q.executeStep()) out.push_back({q.getColumn(0).getString(), q.getColumn(1).getString()});
  return out;
}

// DO UPDATE changes the existing row in place, so its rowid, and with it the order in reports(),
// stays the same. INSERT OR REPLACE would move the period to the end. The conflict clause needs a
// unique index on (company_id, periodo), or the statement fails to prepare.
void put_report(SQLite::Database& db, std::int64_t company_id, const std::string& periodo,
                const std::string& file_name, const std::string& by) {
  SQLite::Statement q(
      db,
      "INSERT INTO accountant_report (company_id, periodo, file_name, updated_by) "
      "VALUES (?,?,?,?) ON CONFLICT (company_id, periodo) "
      "DO UPDATE SET file_name = excluded.file_name, updated_by = excluded.updated_by");
  SQLite::bind(q, company_id, periodo, file_name, by);
  q.exec();
}

}  // namespace norvek::sandbox::file_store
