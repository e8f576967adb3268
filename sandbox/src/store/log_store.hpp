// SQL of what peers leave behind for the print station and for tests: print_job, relay_ping,
// event_log.
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>
#include <cstdint>

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace norvek::sandbox {

struct PrintJob {
  std::optional<std::int64_t> company_id;
  std::string printer_name, kind, caccion;
  std::optional<std::int64_t> document_id;
  std::string ctexto, procedure, token_form, raw_text;
};

namespace log_store {
std::int64_t insert_print_job(SQLite::Database& db, const PrintJob& job);
void insert_relay_ping(SQLite::Database& db, const std::string& printer);
void insert_event(SQLite::Database& db, const std::string& service, const std::string& body,
                  const std::string& result);
nlohmann::json print_jobs(SQLite::Database& db, const std::string& printer);
nlohmann::json relay_pings(SQLite::Database& db);
nlohmann::json events(SQLite::Database& db, const std::string& service);
}  // namespace log_store

}  // namespace norvek::sandbox
