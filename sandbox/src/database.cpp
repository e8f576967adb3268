#include "database.hpp"

#include <cstdio>

#include "seed.hpp"

namespace norvek::sandbox {

Database::Database(const std::string& file, const std::string& seed_kind)
    : file_(file), seed_kind_(seed_kind) {
  db_ = std::make_unique<SQLite::Database>(file_, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  db_->exec("PRAGMA journal_mode = WAL");
  db_->exec("PRAGMA synchronous = NORMAL");
  db_->exec("PRAGMA foreign_keys = ON");
  db_->exec("PRAGMA busy_timeout = 5000");
  if (!db_->tableExists("company")) create_and_seed();
}

void Database::create_and_seed() {
  SQLite::Transaction tx(*db_);
  db_->exec(kSchemaSql);
  seed_database(*db_, seed_kind_);
  tx.commit();
}

void Database::reset() {
  // create_and_seed takes no lock of its own, since this one is still held when it runs.
  std::lock_guard<std::mutex> lock(mutex_);
  db_->exec("PRAGMA foreign_keys = OFF");
  {
    SQLite::Transaction tx(*db_);
    SQLite::Statement tables(*db_,
                             "SELECT name, type FROM sqlite_master WHERE type IN ('table','index') "
                             "AND name NOT LIKE 'sqlite_%' ORDER BY type = 'table'");
    // Names are collected first because SQLite refuses to drop a table while a query is still
    // reading.
    std::vector<std::pair<std::string, std::string>> objects;
    while (tables.executeStep()) objects.emplace_back(tables.getColumn(0), tables.getColumn(1));
    for (auto& [name, type] : objects) {
      db_->exec("DROP " + std::string(type == "table" ? "TABLE" : "INDEX") + " IF EXISTS \"" +
                name + "\"");
    }
    if (db_->tableExists("sqlite_sequence")) db_->exec("DELETE FROM sqlite_sequence");
    tx.commit();
  }
  db_->exec("PRAGMA foreign_keys = ON");
  create_and_seed();
}

}  // namespace norvek::sandbox
