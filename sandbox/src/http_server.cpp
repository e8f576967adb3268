#include "http_server.hpp"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "common/encoding.hpp"
#include "cors.hpp"
#include "gateway/gateway.hpp"
#include "gateway/ws_session.hpp"

namespace norvek::sandbox {
namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

std::map<std::string, std::string> parse_query(const std::string& q) {
  std::map<std::string, std::string> out;
  std::size_t pos = 0;
  while (pos <= q.size() && !q.empty()) {
    std::size_t amp = q.find('&', pos);
    std::string pair = q.substr(pos, amp == std::string::npos ? std::string::npos : amp - pos);
    std::size_t eq = pair.find('=');
    auto decode = [](std::string_view s) {
      return encoding::percent_decode_lenient(s, encoding::Plus::kSpace);
    };
    if (!pair.empty()) {
      out[decode(pair.substr(0, eq))] = eq == std::string::npos ? "" : decode(pair.substr(eq + 1));
    }
    if (amp == std::string::npos) break;
    pos = amp + 1;
  }
  return out;
}

class Session;

// Every open connection, so that the listener can enforce the cap: when it is reached, the
// connection that has been waiting longest for (the rest of) its request is closed, once it has
// waited at least a moment. Requests that arrive in one piece are read long before that, so a
// crowd of slow or silent clients cannot lock out the pages; newcomers wait in the listen queue
// meanwhile instead of being turned away.
class Registry {
 public:
  void add(const std::shared_ptr<Session>& s);
  void remove(Session* s);
  std::size_t size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sessions_.size() - evicted_;
  }
  // Closes the connection that has waited longest for its request if it has waited at least
  // min_wait; otherwise says how long until it will have (nullopt: nobody is waiting).
  using Wait = std::chrono::steady_clock::duration;
  std::optional<Wait> evict_oldest_reader(Wait min_wait = Wait::zero());

 private:
  friend class Session;
  mutable std::mutex mutex_;
  std::unordered_map<Session*, std::weak_ptr<Session>> sessions_;
  std::size_t evicted_ = 0;
};

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket&& socket, App& app, const HttpLimits& limits,
          std::shared_ptr<Registry> registry)
      : stream_(std::move(socket)),
        app_(app),
        limits_(limits),
        registry_(std::move(registry)),
        timer_(stream_.get_executor()) {
    beast::error_code ec;
    port_ = stream_.socket().local_endpoint(ec).port();
    reading_since_ = std::chrono::steady_clock::now().time_since_epoch().count();
  }

  ~Session() { registry_->remove(this); }

  void run() {
    registry_->add(shared_from_this());
    net::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->read(); });
  }

  // Since when this connection waits for a request; nullopt while it is being answered.
  std::optional<std::chrono::steady_clock::rep> reading_since() const {
    auto since = reading_since_.load();
    if (since == kNotReading) return std::nullopt;
    return since;
  }

  void close_from_outside() {
    net::post(stream_.get_executor(), [self = shared_from_this()] { self->close(); });
  }

 private:
  static constexpr std::chrono::steady_clock::rep kNotReading = -1;

  void read() {
    parser_.emplace();
    // Beast refuses a stated Content-Length over the limit as the header ends, before the route
    // is known: the header is read under the largest limit and read_body narrows it.
    parser_->body_limit(gateway::kMaxMediaBodyBytes);
    parser_->header_limit(static_cast<std::uint32_t>(limits_.max_header_bytes));
    reading_since_ = std::chrono::steady_clock::now().time_since_epoch().count();
    if (buffer_.size() > 0) return read_request();  // the next request is already here
    stream_.expires_after(limits_.idle_time);
    stream_.async_read_some(buffer_.prepare(4096),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                              self->buffer_.commit(n);
                              if (ec) return self->close();
                              self->read_request();
                            });
  }

  void read_request() {
    // One deadline for the whole request: a client that trickles bytes does not extend it.
    stream_.expires_after(limits_.request_time);
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = shared_from_this()](beast::error_code ec, std::size_t) {
                              if (ec) return self->on_read(ec);
                              self->read_body();
                            });
  }

  void read_body() {
    // Media sent through the messaging gateway may be larger than any other body.
    std::string target(parser_->get().target());
    const bool media = normalise_path(target.substr(0, target.find('?'))) ==
                       std::string(gateway::kPrefix) + "/messages/media";
    const std::uint64_t limit = media ? gateway::kMaxMediaBodyBytes : kMaxBodyBytes;
    if (auto length = parser_->content_length(); length && *length > limit) {
      return on_read(http::error::body_limit);
    }
    parser_->body_limit(limit);  // no body byte is parsed yet
    http::async_read(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_read(ec); });
  }

  void on_read(beast::error_code ec) {
    reading_since_ = kNotReading;
    if (ec == http::error::body_limit) {
      std::string target(parser_->get().target());
      if (gateway::Gateway::owns(normalise_path(target.substr(0, target.find('?'))))) {
        return answer_and_drain(
            json_response({{"ok", false},
                           {"error",
                            {{"code", "PAYLOAD_TOO_LARGE"},
                             {"message", "El cuerpo de la petición supera el límite permitido."}}}},
                          413));
      }
      return answer_and_drain(refusal(413, "El cuerpo de la petición supera el límite permitido."));
    }
    if (ec == http::error::header_limit) {
      return answer_and_drain(
          refusal(431, "Las cabeceras de la petición superan el límite permitido."));
    }
    if (ec) return close();
    auto& req = parser_->get();
    origin_ = std::string(req[http::field::origin]);
    bool keep_alive = req.keep_alive();

    // Pages of other sites may make a browser send requests here (a form, an image, a script's
    // simple request); they carry their Origin, and a rebound DNS name carries its own Host.
    if (!host_allowed(std::string(req[http::field::host]), port_)) {
      origin_.clear();
      return answer(refusal(403, "Host no permitido."), false);
    }
    if (!origin_.empty() && !origin_allowed(origin_, app_.allowed_origins())) {
      origin_.clear();
      return answer(refusal(403, "Origen no permitido."), false);
    }

    if (req.method() == http::verb::options) {
      res_ = {};
      res_.version(11);
      res_.result(http::status::no_content);
      res_.set(http::field::access_control_allow_methods, "GET, POST, DELETE, OPTIONS");
      res_.set(http::field::access_control_allow_headers,
               "Content-Type, Accept, Idempotency-Key, Authorization");
      res_.set(http::field::access_control_max_age, "600");
      finish_headers(keep_alive);
      write(!keep_alive);
      return;
    }

    Request request;
    request.method = std::string(req.method_string());
    std::string target(req.target());
    auto qpos = target.find('?');
    request.path = normalise_path(target.substr(0, qpos));
    if (qpos != std::string::npos) request.query = parse_query(target.substr(qpos + 1));
    request.body = std::move(req.body());
    request.host = std::string(req[http::field::host]);
    request.content_type = std::string(req[http::field::content_type]);
    request.idempotency_key = std::string(req["Idempotency-Key"]);
    request.authorization = std::string(req[http::field::authorization]);

    if (beast::websocket::is_upgrade(req)) return upgrade(request, keep_alive);

    Response response;
    try {
      response = app_.handle(request);
    } catch (const std::exception&) {
      response = refusal(500, "Error interno del servicio.");
    }
    answer(std::move(response), keep_alive);
  }

  // The gateway's WebSocket: the one upgrade, with a ticket from POST /realtime/ticket.
  void upgrade(const Request& request, bool keep_alive) {
    if (request.path != gateway::kSocketPath) {
      return answer(refusal(404, "Ruta no encontrada."), keep_alive);
    }
    auto ticket = request.query.find("ticket");
    auto session =
        ticket == request.query.end() ? std::nullopt : app_.gateway().redeem_ticket(ticket->second);
    if (!session) {
      return answer(json_response({{"ok", false},
                                   {"error",
                                    {{"code", "INVALID_TICKET"},
                                     {"message", "El ticket de tiempo real no es válido."}}}},
                                  401),
                    false);
    }
    stream_.expires_never();
    gateway::start_socket(app_.gateway(), std::move(stream_), parser_->release(), *session);
  }

  void answer(Response response, bool keep_alive) {
    hold_ = std::move(response.hold);
    res_ = {};
    res_.version(11);
    res_.result(static_cast<http::status>(response.status));
    res_.set(http::field::content_type, response.content_type);
    res_.set(http::field::cache_control, "no-store");
    res_.body() = std::move(response.body);
    for (const auto& [name, value] : response.headers) res_.set(name, value);
    finish_headers(keep_alive);
    if (response.drop) {
      // Committed, but the caller never learns the result: the headers go out, the body never
      // does. Closing before any byte would let a browser silently resend the POST on a new
      // connection, which is not the fault being played.
      drop_after_headers();
      return;
    }
    if (response.delay_ms > 0) {
      timer_.expires_after(std::chrono::milliseconds(response.delay_ms));
      stream_.expires_never();
      timer_.async_wait([self = shared_from_this(), keep_alive](beast::error_code e) {
        if (e) return self->close();
        self->write(!keep_alive);
      });
      return;
    }
    write(!keep_alive);
  }

  // An answer before the whole request was read (413, 431); the client may still be sending.
  void answer_and_drain(Response response) {
    origin_.clear();
    res_ = {};
    res_.version(11);
    res_.result(static_cast<http::status>(response.status));
    res_.set(http::field::content_type, response.content_type);
    res_.body() = std::move(response.body);
    finish_headers(false);
    stream_.expires_after(std::chrono::seconds(10));
    http::async_write(stream_, res_, [self = shared_from_this()](beast::error_code, std::size_t) {
      self->start_drain();
    });
  }

  void finish_headers(bool keep_alive) {
    if (!origin_.empty() && origin_allowed(origin_, app_.allowed_origins())) {
      res_.set(http::field::access_control_allow_origin, origin_);
      res_.set(http::field::vary, "Origin");
    }
    res_.set(http::field::server, "norvek-sandbox");
    res_.keep_alive(keep_alive);
    res_.prepare_payload();
  }

  void drop_after_headers() {
    serializer_.emplace(res_);
    stream_.expires_after(std::chrono::seconds(10));
    http::async_write_header(stream_, *serializer_,
                             [self = shared_from_this()](beast::error_code, std::size_t) {
                               self->hold_.reset();
                               self->serializer_.reset();
                               self->close();
                             });
  }

  void write(bool close_after) {
    stream_.expires_after(std::chrono::seconds(30));
    http::async_write(stream_, res_,
                      [self = shared_from_this(), close_after](beast::error_code ec, std::size_t) {
                        self->hold_.reset();
                        if (ec || close_after) return self->close();
                        self->read();
                      });
  }

  // Half-close and read what the client still sends, so that the early answer is not lost to
  // a connection reset; the deadline is set once, for the whole drain.
  void start_drain() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    stream_.expires_after(limits_.drain_time);
    drain_.resize(64 * 1024);
    drain();
  }

  void drain() {
    stream_.async_read_some(net::buffer(drain_),
                            [self = shared_from_this()](beast::error_code e, std::size_t) {
                              if (e) return self->close();
                              self->drain();
                            });
  }

  void close() {
    reading_since_ = kNotReading;
    beast::error_code ec;
    timer_.cancel();
    stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
    stream_.socket().close(ec);
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  http::response<http::string_body> res_;
  std::optional<http::response_serializer<http::string_body>> serializer_;
  App& app_;
  HttpLimits limits_;
  std::shared_ptr<Registry> registry_;
  net::steady_timer timer_;
  std::shared_ptr<void> hold_;
  std::string origin_;
  std::vector<char> drain_;
  unsigned short port_ = 0;
  std::atomic<std::chrono::steady_clock::rep> reading_since_{kNotReading};
  std::atomic<bool> evicted_{false};
  friend class Registry;
};

void Registry::add(const std::shared_ptr<Session>& s) {
  std::lock_guard<std::mutex> lock(mutex_);
  sessions_[s.get()] = s;
}

void Registry::remove(Session* s) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (s->evicted_) --evicted_;
  sessions_.erase(s);
}

std::optional<Registry::Wait> Registry::evict_oldest_reader(Wait min_wait) {
  std::shared_ptr<Session> oldest;
  std::chrono::steady_clock::rep oldest_since = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [raw, weak] : sessions_) {
      if (raw->evicted_) continue;
      auto since = raw->reading_since();
      if (!since) continue;
      if (!oldest || *since < oldest_since) {
        auto locked = weak.lock();
        if (!locked) continue;
        oldest = std::move(locked);
        oldest_since = *since;
      }
    }
    if (!oldest) return std::nullopt;
    Wait waited = std::chrono::steady_clock::now().time_since_epoch() - Wait(oldest_since);
    if (waited < min_wait) return min_wait - waited;
    oldest->evicted_ = true;
    ++evicted_;
  }
  oldest->close_from_outside();
  return Wait::zero();
}

}  // namespace

struct HttpServer::Listener : std::enable_shared_from_this<HttpServer::Listener> {
  Listener(net::io_context& ioc, const tcp::endpoint& ep, App& app, HttpLimits limits)
      : ioc_(ioc),
        acceptor_(net::make_strand(ioc)),
        retry_(acceptor_.get_executor()),
        app_(app),
        limits_(limits),
        registry_(std::make_shared<Registry>()) {
    acceptor_.open(ep.protocol());
    acceptor_.set_option(net::socket_base::reuse_address(true));
    acceptor_.bind(ep);
    acceptor_.listen(net::socket_base::max_listen_connections);
  }

  void accept() {
    if (registry_->size() >= limits_.max_connections) {
      auto wait = registry_->evict_oldest_reader(limits_.shed_after);
      if (!wait || *wait > Registry::Wait::zero()) {
        // Full, and nobody may be shed yet: leave newcomers in the listen queue for now.
        retry_after(wait ? std::chrono::duration_cast<std::chrono::milliseconds>(*wait) +
                               std::chrono::milliseconds(1)
                         : std::chrono::milliseconds(10));
        return;
      }
    }
    acceptor_.async_accept(net::make_strand(ioc_), [self = shared_from_this()](beast::error_code ec,
                                                                               tcp::socket s) {
      if (ec == net::error::operation_aborted || !self->acceptor_.is_open()) return;
      if (ec) {
        // Out of descriptors (or another passing failure): the pending connection stays
        // queued and would fail again at once, so free one if a client is dawdling and
        // try again a little later instead of spinning.
        self->registry_->evict_oldest_reader();
        return self->retry_after(self->limits_.accept_retry);
      }
      std::make_shared<Session>(std::move(s), self->app_, self->limits_, self->registry_)->run();
      self->accept();
    });
  }

  void retry_after(std::chrono::milliseconds pause) {
    retry_.expires_after(pause);
    retry_.async_wait([self = shared_from_this()](beast::error_code e) {
      if (!e && self->acceptor_.is_open()) self->accept();
    });
  }

  net::io_context& ioc_;
  tcp::acceptor acceptor_;
  net::steady_timer retry_;
  App& app_;
  HttpLimits limits_;
  std::shared_ptr<Registry> registry_;
};

HttpServer::HttpServer(net::io_context& ioc, const tcp::endpoint& endpoint, App& app,
                       HttpLimits limits)
    : listener_(std::make_shared<Listener>(ioc, endpoint, app, limits)) {
  // The gateway's message status timers run on this server's threads.
  app.gateway().attach(ioc.get_executor());
  listener_->accept();
}

HttpServer::~HttpServer() { stop(); }

unsigned short HttpServer::port() const { return listener_->acceptor_.local_endpoint().port(); }

std::size_t HttpServer::open_connections() const { return listener_->registry_->size(); }

void HttpServer::stop() {
  net::post(listener_->acceptor_.get_executor(), [l = listener_] {
    beast::error_code ec;
    l->acceptor_.close(ec);
    l->retry_.cancel();
  });
}

}  // namespace norvek::sandbox
