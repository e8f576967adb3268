// HTTP/1.1 on loopback (Boost.Beast): keep-alive, CORS for the allowed origins, a body size
// limit (413), and the answer delays and dropped connections that tests ask for.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <memory>

#include "app.hpp"

namespace norvek::sandbox {

constexpr std::size_t kMaxBodyBytes = 1024 * 1024;

class HttpServer {
 public:
  HttpServer(boost::asio::io_context& ioc, const boost::asio::ip::tcp::endpoint& endpoint,
             App& app);
  ~HttpServer();
  unsigned short port() const;
  void stop();

 private:
  struct Listener;
  std::shared_ptr<Listener> listener_;
};

}  // namespace norvek::sandbox
