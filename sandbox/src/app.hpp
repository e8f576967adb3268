// Routes every request of the vendor's services to its handler. Handlers are plain functions
// (Request → Response); business refusals are thrown as Refusal and become an envelope with
// Exito false, as the real backend answers them (HTTP 200).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "cors.hpp"

#include "database.hpp"
#include "faults.hpp"
#include "store/company_store.hpp"

namespace norvek::sandbox {

using nlohmann::json;

struct Request {
  std::string method;
  std::string path;  // normalised: the backup prefix "/respaldo" removed
  std::map<std::string, std::string> query;
  std::string body;
  std::string content_type;
  std::string host;             // Host header, for addresses the sandbox hands out about itself
  std::string idempotency_key;  // Idempotency-Key header (messaging gateway sends)
  std::string authorization;    // Authorization header (the assistant's Bearer tokens)
};

struct Response {
  int status = 200;
  std::string content_type = "application/json; charset=utf-8";
  std::string body;
  bool drop = false;  // close the connection without answering
  int delay_ms = 0;
  std::shared_ptr<void> hold;  // released once the answer is written (or dropped)
  std::vector<std::pair<std::string, std::string>> headers;  // further headers
};

// A refusal with the text the cashier sees.
struct Refusal : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// The body is not JSON at all: HTTP 400.
struct BodyNotJson : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Every envelope the sandbox writes is built here.
Response envelope(bool exito, const std::string& rpta, const std::string& mensaje = "",
                  const std::string& pila = "");
// An envelope with Exito false, the message and an HTTP status of its own.
Response refusal(int status, const std::string& mensaje);
Response json_response(const json& body, int status = 200);
// Deepest nesting of arrays and objects a request body may have. Deeper documents would
// overflow the stack when they are serialised or destroyed, so they are refused unread.
constexpr int kMaxJsonDepth = 64;

// The one way request bodies are read as JSON: refuses (BodyNotJson) a text that is not JSON
// or that nests deeper than kMaxJsonDepth, before the parser sees it.
json parse_request_json(const std::string& text);
json parse_body(const Request& req);  // object or throws BodyNotJson / Refusal

// Typed reading of request members with clear refusals.
std::string text_field(const json& obj, const std::string& key, bool allow_empty = true);
std::string text_or_number_field(const json& obj, const std::string& key);
double number_field(const json& obj, const std::string& key);   // JSON number only
double numeric_field(const json& obj, const std::string& key);  // number or numeric text
std::optional<std::string> optional_text(const json& obj, const std::string& key);

namespace gateway {
class Gateway;
}
namespace realtime {
class Realtime;
}

class App;
using Handler = std::function<Response(App&, const Request&)>;

class App {
 public:
  App(Database& db, bool test_control);
  ~App();

  Response handle(const Request& req);

  Database& db() { return db_; }
  Faults& faults() { return faults_; }
  gateway::Gateway& gateway() { return *gateway_; }
  realtime::Realtime& realtime() { return *realtime_; }
  bool test_control() const { return test_control_; }
  // The shell's origin always; the tests' loopback pages with test control; and named ones.
  const AllowedOrigins& allowed_origins() const { return origins_; }
  void allow_origin(std::string origin) { origins_.named.push_back(std::move(origin)); }

  // Companies by token, cached: every request names one. Test control forgets them when it
  // changes a company or resets the database.
  std::optional<Company> company_by_token(const std::string& token);
  void forget_companies();

  // Per-company emission slots; empty when the company's limit is reached.
  std::shared_ptr<void> acquire_emission_slot(std::int64_t company_id, int limit);

 private:
  Response route(const Request& req, const std::string& procedure);

  Database& db_;
  Faults faults_;
  bool test_control_;
  AllowedOrigins origins_;                 // set before the server starts, then only read
  std::map<std::string, Handler> routes_;  // key: upper-cased path
  std::mutex companies_mutex_;
  std::map<std::string, Company> companies_;
  std::mutex slots_mutex_;
  std::map<std::int64_t, int> slots_in_use_;
  std::unique_ptr<gateway::Gateway> gateway_;
  std::unique_ptr<realtime::Realtime> realtime_;
};

std::string normalise_path(const std::string& path);

}  // namespace norvek::sandbox
