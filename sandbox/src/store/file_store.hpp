// SQL of uploaded files (stored_file) and of the accountant's records: accountant_service,
// accountant and accountant_report.
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>
#include <cstdint>

#include <optional>
#include <string>
#include <vector>

namespace norvek::sandbox {

struct StoredFile {
  std::string name, mime, bytes;
};

struct AccountantService {
  std::string usuario, contrasenia, servidor, baseddatos, bdkey;
};

struct Accountant {
  std::int64_t id = 0, company_id = 0;
  std::string cusuario, password_hash;
  bool is_admin = false;
};

struct AccountantReport {
  std::string periodo, file_name;
};

namespace file_store {
// False when the name is taken.
bool insert(SQLite::Database& db, const StoredFile& f, const std::string& at);
std::optional<StoredFile> by_name(SQLite::Database& db, const std::string& name);

std::string image_host_key(SQLite::Database& db);

std::optional<AccountantService> accountant_service(SQLite::Database& db);
std::optional<Accountant> accountant(SQLite::Database& db, const std::string& cusuario);
// The company's reports in the order their periods were first given.
std::vector<AccountantReport> reports(SQLite::Database& db, std::int64_t company_id);
// A period given again points at the new file and keeps its place.
void put_report(SQLite::Database& db, std::int64_t company_id, const std::string& periodo,
                const std::string& file_name, const std::string& by);
}  // namespace file_store

}  // namespace norvek::sandbox
