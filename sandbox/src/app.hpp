// Routes every request of the vendor's services to its handler. Handlers are plain functions
// (Request → Response); business refusals are thrown as Rechazo and become an envelope with
// Exito false, as the real backend answers them (HTTP 200).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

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
  std::string host;  // Host header, for addresses the sandbox hands out about itself
};

struct Response {
  int status = 200;
  std::string contentType = "application/json; charset=utf-8";
  std::string body;
  bool drop = false;  // close the connection without answering
  int delayMs = 0;
  std::shared_ptr<void> hold;  // released once the answer is written (or dropped)
};

// A refusal with the text the cashier sees.
struct Rechazo : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// The body is not JSON at all: HTTP 400.
struct CuerpoNoJson : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Every envelope the sandbox writes is built here.
Response envelope(bool exito, const std::string& rpta, const std::string& mensaje = "",
                  const std::string& pila = "");
// An envelope with Exito false, the message and an HTTP status of its own.
Response refusal(int status, const std::string& mensaje);
Response jsonResponse(const json& body, int status = 200);
// Deepest nesting of arrays and objects a request body may have. Deeper documents would
// overflow the stack when they are serialised or destroyed, so they are refused unread.
constexpr int kMaxJsonDepth = 64;

// The one way request bodies are read as JSON: refuses (CuerpoNoJson) a text that is not JSON
// or that nests deeper than kMaxJsonDepth, before the parser sees it.
json parseRequestJson(const std::string& text);
json parseBody(const Request& req);  // object or throws CuerpoNoJson / Rechazo

// Typed reading of request members with clear refusals.
std::string textField(const json& obj, const std::string& key, bool allowEmpty = true);
std::string textOrNumberField(const json& obj, const std::string& key);
double numberField(const json& obj, const std::string& key);   // JSON number only
double numericField(const json& obj, const std::string& key);  // number or numeric text
std::optional<std::string> optionalText(const json& obj, const std::string& key);

class App;
using Handler = std::function<Response(App&, const Request&)>;

class App {
 public:
  App(Database& db, bool testControl);

  Response handle(const Request& req);

  Database& db() { return db_; }
  Faults& faults() { return faults_; }
  bool testControl() const { return testControl_; }

  // Companies by token, cached: every request names one. Test control forgets them when it
  // changes a company or resets the database.
  std::optional<Company> companyByToken(const std::string& token);
  void forgetCompanies();

  // Per-company emission slots; empty when the company's limit is reached.
  std::shared_ptr<void> acquireEmissionSlot(std::int64_t companyId, int limit);

 private:
  Response route(const Request& req, const std::string& procedure);

  Database& db_;
  Faults faults_;
  bool testControl_;
  std::map<std::string, Handler> routes_;  // key: upper-cased path
  std::mutex companiesMutex_;
  std::map<std::string, Company> companies_;
  std::mutex slotsMutex_;
  std::map<std::int64_t, int> slotsInUse_;
};

std::string normalisePath(const std::string& path);

}  // namespace norvek::sandbox
