// HTTP/1.1 on loopback (Boost.Beast): keep-alive, CORS for the allowed origins, Host and Origin
// checked on every request, size and time limits, a cap on open connections, and the answer
// delays and dropped connections that tests ask for.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <cstddef>
#include <memory>

#include "app.hpp"

namespace norvek::sandbox {

constexpr std::size_t kMaxBodyBytes = 1024 * 1024;

struct HttpLimits {
  // Open connections. At the cap the one that has waited longest for its request is closed,
  // once it has waited shed_after; until then newcomers wait in the listen queue.
  std::size_t max_connections = 256;
  std::chrono::milliseconds shed_after{200};
  std::size_t max_header_bytes = 16 * 1024;        // a larger head is answered 431
  std::chrono::milliseconds idle_time{30'000};     // wait for the first byte of a request
  std::chrono::milliseconds request_time{10'000};  // from that byte to the end of the body
  std::chrono::milliseconds drain_time{3'000};     // reading what follows a 413/431, in total
  std::chrono::milliseconds accept_retry{100};     // pause after a failed accept (no descriptors)
};

class HttpServer {
 public:
  HttpServer(boost::asio::io_context& ioc, const boost::asio::ip::tcp::endpoint& endpoint, App& app,
             HttpLimits limits = {});
  ~HttpServer();
  unsigned short port() const;
  std::size_t open_connections() const;
  void stop();

 private:
  struct Listener;
  std::shared_ptr<Listener> listener_;
};

}  // namespace norvek::sandbox
