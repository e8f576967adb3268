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
  std::optional<std::int64_t> companyId;
  std::string printerName, kind, caccion;
  std::optional<std::int64_t> documentId;
  std::string ctexto, procedure, tokenForm, rawText;
};

namespace log_store {
std::int64_t insertPrintJob(SQLite::Database& db, const PrintJob& job);
void insertRelayPing(SQLite::Database& db, const std::string& printer);
void insertEvent(SQLite::Database& db, const std::string& service, const std::string& body,
                 const std::string& result);
nlohmann::json printJobs(SQLite::Database& db, const std::string& printer);
nlohmann::json relayPings(SQLite::Database& db);
nlohmann::json events(SQLite::Database& db, const std::string& service);
}  // namespace log_store

}  // namespace norvek::sandbox
