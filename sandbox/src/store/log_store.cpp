/*
 * Appends print jobs, relay pings and service events to three tables and lists them again as JSON
 * arrays, oldest id first. The insert functions stamp each row with utc_now(), so callers pass no
 * time. The listing functions read columns by index, so a change to a SELECT list must be carried
 * into the getColumn calls below it.
 */
#include "store/log_store.hpp"

#include <SQLiteCpp/VariadicBind.h>

#include "text.hpp"

namespace norvek::sandbox::log_store {

// Returns the new row's id. SQLite keeps the last rowid per connection, so it has to be read
// before anything else is inserted through the same db.
std::int64_t insert_print_job(SQLite::Database& db, const PrintJob& job) {
  SQLite::Statement q(
      db,
      "INSERT INTO print_job (company_id, printer_name, kind, caccion, document_id, "
      "ctexto, procedure, token_form, raw_text, created_at) "
      "VALUES (?,?,?,?,?,?,?,?,?,?)");
  if (job.company_id) {
    q.bind(1, *job.company_id);
  } else {
    // bind with only an index stores NULL. This keeps "no company" apart from company 0, and
    // print_jobs later shows it as a JSON null.
    q.bind(1);
  }
  q.bind(2, job.printer_name);
  q.bind(3, job.kind);
  q.bind(4, job.caccion);
  if (job.document_id) {
    q.bind(5, *job.document_id);
  } else {
    q.bind(5);
  }
  q.bind(6, job.ctexto);
  q.bind(7, job.procedure);
  q.bind(8, job.token_form);
  q.bind(9, job.raw_text);
  q.bind(10, utc_now());
  q.exec();
  return db.getLastInsertRowid();
}

void insert_relay_ping(SQLite::Database& db, const std::string& printer) {
  SQLite::Statement q(db, "INSERT INTO relay_ping (printer_name, at) VALUES (?, ?)");
  q.bind(1, printer);
  q.bind(2, utc_now());
  q.exec();
}

// Both texts are stored as given, without a check that they are JSON; events() deals with that
// when it reads them.
void insert_event(SQLite::Database& db, const std::string& service, const std::string& body,
                  const std::string& result) {
  SQLite::Statement q(db,
                      "INSERT INTO event_log (service, body_json, result_json, at) "
                      "VALUES (?, ?, ?, ?)");
  SQLite::bind(q, service, body, result, utc_now());
  q.exec();
}

// An empty printer makes the first test true for every row and so lists all jobs; otherwise the
// name must match exactly. The two question marks are separate parameters, hence the same value
// bound twice. insert_print_job sets no status, so a new job shows the column's default.
nlohmann::json print_jobs(SQLite::Database& db, const std::string& printer) {
  SQLite::Statement q(db,
                      "SELECT id, company_id, printer_name, kind, caccion, document_id, ctexto, "
                      "procedure, token_form, raw_text, created_at, status FROM print_job "
                      "WHERE ? = '' OR printer_name = ? ORDER BY id");
  q.bind(1, printer);
  q.bind(2, printer);
  nlohmann::json out = nlohmann::json::array();
  while (q.executeStep()) {
    nlohmann::json j = {
        {"id", q.getColumn(0).getInt64()},          {"printer", q.getColumn(2).getString()},
        {"kind", q.getColumn(3).getString()},       {"caccion", q.getColumn(4).getString()},
        {"ctexto", q.getColumn(6).getString()},     {"procedure", q.getColumn(7).getString()},
        {"tokenForm", q.getColumn(8).getString()},  {"rawText", q.getColumn(9).getString()},
        {"createdAt", q.getColumn(10).getString()}, {"status", q.getColumn(11).getString()}};
    // Both branches are wrapped as json because the conditional operator needs one common type; a
    // default json is null.
    j["companyId"] =
        q.getColumn(1).isNull() ? nlohmann::json() : nlohmann::json(q.getColumn(1).getInt64());
    j["documentId"] =
        q.getColumn(5).isNull() ? nlohmann::json() : nlohmann::json(q.getColumn(5).getInt64());
    out.push_back(j);
  }
  return out;
}

nlohmann::json relay_pings(SQLite::Database& db) {
  SQLite::Statement q(db, "SELECT id, printer_name, at FROM relay_ping ORDER BY id");
  // Starts as an array so that an empty table gives [] and not null.
  nlohmann::json out = nlohmann::json::array();
  while (q.executeStep()) {
    out.push_back({{"id", q.getColumn(0).getInt64()},
                   {"ticketera", q.getColumn(1).getString()},
                   {"at", q.getColumn(2).getString()}});
  }
  return out;
}

nlohmann::json events(SQLite::Database& db, const std::string& service) {
  SQLite::Statement q(db,
                      "SELECT id, service, body_json, result_json, at FROM event_log "
                      "WHERE ? = '' OR service = ? ORDER BY id");
  q.bind(1, service);
  q.bind(2, service);
  nlohmann::json out = nlohmann::json::array();
  while (q.executeStep()) {
    // Parsing with exceptions off marks bad text as discarded, and the text is then returned as a
    // JSON string. One malformed row therefore cannot make the whole listing throw: {} comes back
    // as an object, abc as the string "abc".
    auto parse = [](const std::string& text) {
      auto j = nlohmann::json::parse(text, nullptr, false);
      return j.is_discarded() ? nlohmann::json(text) : j;
    };
    out.push_back({{"id", q.getColumn(0).getInt64()},
                   {"service", q.getColumn(1).getString()},
                   {"body", parse(q.getColumn(2).getString())},
                   {"result", parse(q.getColumn(3).getString())},
                   {"at", q.getColumn(4).getString()}});
  }
  return out;
}

}  // namespace norvek::sandbox::log_store
