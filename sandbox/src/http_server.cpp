#include "http_server.hpp"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <optional>

#include "cors.hpp"

namespace norvek::sandbox {
namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

std::map<std::string, std::string> parseQuery(const std::string& q) {
  std::map<std::string, std::string> out;
  std::size_t pos = 0;
  while (pos <= q.size() && !q.empty()) {
    std::size_t amp = q.find('&', pos);
    std::string pair = q.substr(pos, amp == std::string::npos ? std::string::npos : amp - pos);
    std::size_t eq = pair.find('=');
    auto decode = [](const std::string& s) {
      std::string r;
      for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() &&
            std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
          r += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
          i += 2;
        } else if (s[i] == '+') {
          r += ' ';
        } else {
          r += s[i];
        }
      }
      return r;
    };
    if (!pair.empty()) {
      out[decode(pair.substr(0, eq))] = eq == std::string::npos ? "" : decode(pair.substr(eq + 1));
    }
    if (amp == std::string::npos) break;
    pos = amp + 1;
  }
  return out;
}

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket&& socket, App& app)
      : stream_(std::move(socket)), app_(app), timer_(stream_.get_executor()) {}

  void run() {
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->read(); });
  }

 private:
  void read() {
    parser_.emplace();
    parser_->body_limit(kMaxBodyBytes);
    parser_->header_limit(32 * 1024);
    stream_.expires_after(std::chrono::seconds(120));
    http::async_read(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onRead(ec); });
  }

  void onRead(beast::error_code ec) {
    if (ec == http::error::body_limit) {
      res_ = {};
      res_.version(11);
      res_.result(http::status::payload_too_large);
      res_.set(http::field::content_type, "application/json; charset=utf-8");
      res_.body() =
          R"({"Exito":false,"MensajeError":"El cuerpo de la petición supera el límite permitido.","Pila":"","Rpta":""})";
      res_.keep_alive(false);
      res_.prepare_payload();
      stream_.expires_after(std::chrono::seconds(10));
      http::async_write(stream_, res_, [self = shared_from_this()](beast::error_code, std::size_t) {
        self->drainAndClose();
      });
      return;
    }
    if (ec) return close();
    auto& req = parser_->get();
    origin_ = std::string(req[http::field::origin]);
    bool keepAlive = req.keep_alive();

    if (req.method() == http::verb::options) {
      res_ = {};
      res_.version(11);
      bool allowed = origenPermitido(origin_);
      res_.result(allowed ? http::status::no_content : http::status::forbidden);
      if (allowed) {
        res_.set(http::field::access_control_allow_methods, "GET, POST, DELETE, OPTIONS");
        res_.set(http::field::access_control_allow_headers,
                 "Content-Type, Accept, Idempotency-Key, Authorization");
        res_.set(http::field::access_control_max_age, "600");
      }
      finishHeaders(keepAlive);
      write(!keepAlive);
      return;
    }

    Request request;
    request.method = std::string(req.method_string());
    std::string target(req.target());
    auto qpos = target.find('?');
    request.path = normalisePath(target.substr(0, qpos));
    if (qpos != std::string::npos) request.query = parseQuery(target.substr(qpos + 1));
    request.body = std::move(req.body());
    request.host = std::string(req[http::field::host]);

    Response answer;
    try {
      answer = app_.handle(request);
    } catch (const std::exception& e) {
      answer.status = 500;
      answer.body =
          R"({"Exito":false,"MensajeError":"Error interno del servicio.","Pila":"","Rpta":""})";
    }
    hold_ = std::move(answer.hold);
    res_ = {};
    res_.version(11);
    res_.result(static_cast<http::status>(answer.status));
    res_.set(http::field::content_type, answer.contentType);
    res_.set(http::field::cache_control, "no-store");
    res_.body() = std::move(answer.body);
    finishHeaders(keepAlive);
    if (answer.drop) {
      // Committed, but the caller never learns the result: the headers go out, the body never
      // does. Closing before any byte would let a browser silently resend the POST on a new
      // connection, which is not the fault being played.
      dropAfterHeaders();
      return;
    }
    if (answer.delayMs > 0) {
      timer_.expires_after(std::chrono::milliseconds(answer.delayMs));
      stream_.expires_never();
      timer_.async_wait([self = shared_from_this(), keepAlive](beast::error_code e) {
        if (e) return self->close();
        self->write(!keepAlive);
      });
      return;
    }
    write(!keepAlive);
  }

  void finishHeaders(bool keepAlive) {
    if (!origin_.empty() && origenPermitido(origin_)) {
      res_.set(http::field::access_control_allow_origin, origin_);
      res_.set(http::field::vary, "Origin");
    }
    res_.set(http::field::server, "norvek-sandbox");
    res_.keep_alive(keepAlive);
    res_.prepare_payload();
  }

  void dropAfterHeaders() {
    serializer_.emplace(res_);
    stream_.expires_after(std::chrono::seconds(10));
    http::async_write_header(stream_, *serializer_,
                             [self = shared_from_this()](beast::error_code, std::size_t) {
                               self->hold_.reset();
                               self->serializer_.reset();
                               self->close();
                             });
  }

  void write(bool closeAfter) {
    stream_.expires_after(std::chrono::seconds(30));
    http::async_write(stream_, res_,
                      [self = shared_from_this(), closeAfter](beast::error_code ec, std::size_t) {
                        self->hold_.reset();
                        if (ec || closeAfter) return self->close();
                        self->read();
                      });
  }

  // After an early answer the client may still be sending: half-close and drain, so that the
  // answer is not lost to a connection reset.
  void drainAndClose() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    stream_.expires_after(std::chrono::seconds(5));
    drain_.resize(64 * 1024);
    stream_.async_read_some(net::buffer(drain_),
                            [self = shared_from_this()](beast::error_code e, std::size_t) {
                              if (e) return self->close();
                              self->drainAndClose();
                            });
  }

  void close() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
    stream_.socket().close(ec);
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  http::response<http::string_body> res_;
  std::optional<http::response_serializer<http::string_body>> serializer_;
  App& app_;
  net::steady_timer timer_;
  std::shared_ptr<void> hold_;
  std::string origin_;
  std::vector<char> drain_;
};

}  // namespace

struct HttpServer::Listener : std::enable_shared_from_this<HttpServer::Listener> {
  Listener(net::io_context& ioc, const tcp::endpoint& ep, App& app)
      : ioc_(ioc), acceptor_(net::make_strand(ioc)), app_(app) {
    acceptor_.open(ep.protocol());
    acceptor_.set_option(net::socket_base::reuse_address(true));
    acceptor_.bind(ep);
    acceptor_.listen(net::socket_base::max_listen_connections);
  }

  void accept() {
    acceptor_.async_accept(net::make_strand(ioc_),
                           [self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
                             if (ec == net::error::operation_aborted) return;
                             if (!ec)
                               std::make_shared<Session>(std::move(socket), self->app_)->run();
                             if (self->acceptor_.is_open()) self->accept();
                           });
  }

  net::io_context& ioc_;
  tcp::acceptor acceptor_;
  App& app_;
};

HttpServer::HttpServer(net::io_context& ioc, const tcp::endpoint& endpoint, App& app)
    : listener_(std::make_shared<Listener>(ioc, endpoint, app)) {
  listener_->accept();
}

HttpServer::~HttpServer() { stop(); }

unsigned short HttpServer::port() const { return listener_->acceptor_.local_endpoint().port(); }

void HttpServer::stop() {
  net::post(listener_->acceptor_.get_executor(), [l = listener_] {
    beast::error_code ec;
    l->acceptor_.close(ec);
  });
}

}  // namespace norvek::sandbox
