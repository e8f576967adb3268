// The one SQLite connection of the sandbox. Every access holds the lock, so a handler's
// statements (and its transaction) never interleave with another request's.
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace norvek::sandbox {

extern const char* const kSchemaSql;

class Database {
 public:
  // Opens FILE; creates and seeds it when it has no schema yet.
  Database(const std::string& file, const std::string& seed_kind);

  template <typename F>
  auto with(F&& f) -> decltype(f(std::declval<SQLite::Database&>())) {
    std::lock_guard<std::mutex> lock(mutex_);
    return f(*db_);
  }

  // Runs f inside one transaction; an exception rolls everything back.
  template <typename F>
  auto transaction(F&& f) -> decltype(f(std::declval<SQLite::Database&>())) {
    std::lock_guard<std::mutex> lock(mutex_);
    SQLite::Transaction tx(*db_);
    if constexpr (std::is_void_v<decltype(f(*db_))>) {
      f(*db_);
      tx.commit();
    } else {
      auto result = f(*db_);
      tx.commit();
      return result;
    }
  }

  // Drops every row and seeds again (test control).
  void reset();
  const std::string& seed_kind() const { return seed_kind_; }

 private:
  void create_and_seed();

  std::mutex mutex_;
  std::string file_;
  std::string seed_kind_;
  std::unique_ptr<SQLite::Database> db_;
};

}  // namespace norvek::sandbox
