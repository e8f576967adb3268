/*
 * Drives the sandbox from tests: a blocking HTTP client beside a sandbox that runs inside the test
 * process. RunningSandbox builds a database in its own temporary directory, then the app over it,
 * then the server over both, and lets threads run the io_context. Its call, control and procedure
 * methods each build a JSON body and go through post and send, which open one connection per
 * request. Teardown runs the other way: the threads must end before the server goes.
 */
#include "sandbox_client.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <random>

namespace sandbox_test {
namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

HttpResult send(unsigned short port, const HttpRequest& request) {
  net::io_context ioc;
  beast::tcp_stream stream(ioc);
  // This overload throws when nothing listens, so status 0 means a connection that opened but gave
  // no complete answer.
  stream.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
  http::request<http::string_body> req{http::string_to_verb(request.method), request.target, 11};
  req.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  req.set(http::field::content_type, "application/json");
  // set replaces a field of the same name, so a request's own Host or Content-Type wins over the
  // defaults above.
  for (const auto& [name, value] : request.headers) req.set(name, value);
  req.body() = request.body;
  // Content-Length is worked out from the body, so this must follow the assignment of the body.
  req.prepare_payload();
  HttpResult out;
  beast::error_code ec;
  // A server may answer (413) before the whole body is sent: read the answer anyway.
  http::write(stream, req, ec);
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  parser.body_limit(64 * 1024 * 1024);
  // The read overwrites the write's error code, so only a failed read leaves the result at status
  // 0.
  http::read(stream, buffer, parser, ec);
  if (ec) return out;
  auto& res = parser.get();
  out.status = res.result_int();
  out.body = res.body();
  out.allow_origin = std::string(res[http::field::access_control_allow_origin]);
  out.content_type = std::string(res[http::field::content_type]);
  out.content_disposition = std::string(res[http::field::content_disposition]);
  out.content_type_options = std::string(res["X-Content-Type-Options"]);
  stream.socket().shutdown(tcp::socket::shutdown_both, ec);
  return out;
}

HttpResult post(unsigned short port, const std::string& target, const std::string& body,
                const std::string& origin, const std::string& method) {
  HttpRequest request{method, target, body, {}};
  if (!origin.empty()) request.headers.emplace_back("Origin", origin);
  return send(port, request);
}

RunningSandbox::RunningSandbox(norvek::sandbox::HttpLimits limits, SandboxStart start) {
  static std::atomic<int> counter{0};
  std::random_device rd;
  // The random number separates test processes running at once; the counter separates sandboxes
  // within one process.
  dir_ = std::filesystem::temp_directory_path() /
         ("norvek-sandbox-test-" + std::to_string(rd()) + "-" + std::to_string(++counter));
  std::filesystem::create_directories(dir_);
  db_ = std::make_unique<norvek::sandbox::Database>((dir_ / "sandbox.db").string(), "demo");
  app_ = std::make_unique<norvek::sandbox::App>(*db_, start.test_control);
  for (const auto& origin : start.allow_origins) app_->allow_origin(origin);
  // Port 0 lets the system pick a free port, so several sandboxes can run side by side.
  server_ = std::make_unique<norvek::sandbox::HttpServer>(
      ioc_, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0), *app_, limits);
  port_ = server_->port();
  // Started last, because handlers may use the app and the server as soon as a thread runs.
  for (int i = 0; i < 4; ++i) threads_.emplace_back([this] { ioc_.run(); });
}

RunningSandbox::~RunningSandbox() {
  server_->stop();
  // Makes run return in each thread, without which the joins could wait forever.
  ioc_.stop();
  for (auto& t : threads_) t.join();
  server_.reset();
  // The app and its database outlive the io_context: handlers still queued when it stopped
  // (an answer's emission slot among them) reach back into the app as they are destroyed.
  std::error_code ec;
  // The error code overload keeps a failed cleanup from throwing out of the destructor.
  std::filesystem::remove_all(dir_, ec);
}

nlohmann::json RunningSandbox::call(const std::string& target, const nlohmann::json& body) const {
  auto r = post(target, body.dump());
  auto j = nlohmann::json::parse(r.body, nullptr, false);
  // An empty body, as after a dropped connection, ends here too; tests that expect one use post.
  if (j.is_discarded()) throw std::runtime_error("not JSON from " + target + ": " + r.body);
  return j;
}

nlohmann::json RunningSandbox::control(const std::string& route, const nlohmann::json& body) const {
  // The default argument is a JSON null, which is sent as an empty object.
  return call("/__test/" + route, body.is_null() ? nlohmann::json::object() : body);
}

nlohmann::json RunningSandbox::procedure(const std::string& name, const std::string& parametros,
                                         const std::string& token) const {
  return call("/Norvek/EjecutarNorvek",
              {{"token", token}, {"procedure", name}, {"parametros", parametros}});
}

}  // namespace sandbox_test
