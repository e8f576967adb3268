// A small blocking HTTP client and an in-process sandbox on a free loopback port.
#pragma once

#include <boost/asio/io_context.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app.hpp"
#include "database.hpp"
#include "http_server.hpp"

namespace sandbox_test {

struct HttpResult {
  int status = 0;  // 0 = no answer (connection closed)
  std::string body;
  std::string allow_origin;
  std::string content_type, content_disposition, content_type_options;
};

// Any request; "Host" defaults to 127.0.0.1 with the port, "Content-Type" to JSON.
struct HttpRequest {
  std::string method = "POST";
  std::string target;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};
HttpResult send(unsigned short port, const HttpRequest& request);

HttpResult post(unsigned short port, const std::string& target, const std::string& body,
                const std::string& origin = "", const std::string& method = "POST");

// How the sandbox is started: as the tests start it (test control, loopback pages), or as the
// demo does, with the origins named on its command line.
struct SandboxStart {
  bool test_control = true;
  std::vector<std::string> allow_origins;
};

class RunningSandbox {
 public:
  explicit RunningSandbox(norvek::sandbox::HttpLimits limits = {}, SandboxStart start = {});
  ~RunningSandbox();
  unsigned short port() const { return port_; }
  std::size_t open_connections() const { return server_->open_connections(); }
  HttpResult post(const std::string& target, const std::string& body,
                  const std::string& origin = "") const {
    return sandbox_test::post(port_, target, body, origin);
  }
  // The envelope of a route; fails the test when the answer is not JSON.
  nlohmann::json call(const std::string& target, const nlohmann::json& body) const;
  nlohmann::json control(const std::string& route, const nlohmann::json& body = {}) const;
  nlohmann::json procedure(const std::string& name, const std::string& parametros,
                           const std::string& token = "TKDEMO0001") const;

 private:
  std::filesystem::path dir_;
  std::unique_ptr<norvek::sandbox::Database> db_;
  std::unique_ptr<norvek::sandbox::App> app_;
  boost::asio::io_context ioc_;
  std::unique_ptr<norvek::sandbox::HttpServer> server_;
  std::vector<std::thread> threads_;
  unsigned short port_ = 0;
};

}  // namespace sandbox_test
