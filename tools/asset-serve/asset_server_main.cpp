// norvek-asset-server [--port N]: answers GET/HEAD on 127.0.0.1 from the asset table.
// Prints "norvek-asset-server listening on http://127.0.0.1:<port>" once ready.
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <variant>

#include "shell/allocator_tuning.hpp"
#include "shell/app_context.hpp"
#include "shell/asset_resolver.hpp"

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// Builds the full reply without touching the socket. Methods other than GET and HEAD get 405
// before any table lookup, and a lookup error becomes a 404 with its message as plain text.
http::response<http::string_body> answer(const norvek::AssetTable& table,
                                         const http::request<http::string_body>& req) {
  http::response<http::string_body> res;
  res.version(req.version());
  res.keep_alive(req.keep_alive());
  if (req.method() != http::verb::get && req.method() != http::verb::head) {
    res.result(http::status::method_not_allowed);
    res.prepare_payload();
    return res;
  }
  auto served = norvek::serve_asset(table, std::string(req.target()));
  if (auto* err = std::get_if<norvek::AssetError>(&served)) {
    res.result(http::status::not_found);
    res.set(http::field::content_type, "text/plain");
    res.body() = err->message;
  } else {
    auto& ok = std::get<norvek::AssetResponse>(served);
    res.result(http::status::ok);
    std::string type = ok.content_type;
    // rfind with position 0 is a prefix test: "text/css" becomes "text/css; charset=utf-8", while
    // "image/png" stays as it is.
    if (type.rfind("text/", 0) == 0 || type == "application/json") type += "; charset=utf-8";
    res.set(http::field::content_type, type);
    res.set(http::field::cache_control, "no-store");
    if (req.method() == http::verb::get) res.body() = std::move(ok.body);
  }
  res.prepare_payload();
  return res;
}

// Serves one connection with blocking calls until an error or a reply that ends keep-alive. The
// buffer lives outside the loop because a read may already hold bytes of the next request.
void session(tcp::socket socket, const norvek::AssetTable& table) {
  beast::error_code ec;
  beast::flat_buffer buffer;
  for (;;) {
    http::request<http::string_body> req;
    http::read(socket, buffer, req, ec);
    // A client closing between requests also shows up here as an error, so it ends the loop
    // normally.
    if (ec) break;
    auto res = answer(table, req);
    http::write(socket, res, ec);
    if (ec || !res.keep_alive()) break;
  }
  socket.shutdown(tcp::socket::shutdown_send, ec);
}

}  // namespace

int main(int argc, char** argv) {
  // Port 0 lets the system pick a free port, which is why the line printed below asks the acceptor
  // for the real one.
  unsigned short port = 0;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--port") == 0)
      port = static_cast<unsigned short>(std::stoi(argv[i + 1]));
  }
  norvek::tune_allocator_for_assets();
  try {
    // Detached session threads hold a reference to the asset table, so static storage keeps it
    // alive beyond this block.
    static const norvek::AppContext context = norvek::build_app_context();
    net::io_context ioc;
    tcp::acceptor acceptor(ioc, {net::ip::make_address("127.0.0.1"), port});
    // Printed once the acceptor is bound and listening; std::endl flushes it, so a process reading
    // through a pipe sees it at once.
    std::cout << "norvek-asset-server listening on http://127.0.0.1:"
              << acceptor.local_endpoint().port() << std::endl;
    for (;;) {
      tcp::socket socket(ioc);
      acceptor.accept(socket);
      std::thread(session, std::move(socket), std::cref(context.assets)).detach();
    }
  } catch (const std::exception& e) {
    std::cerr << "norvek-asset-server: " << e.what() << "\n";
    return 1;
  }
}
