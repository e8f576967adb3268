/*
 * Carries one WebSocket connection from the upgrade request to its end, pushing queued frames out
 * while reading and discarding what the client sends. After the accept, a read loop and a write
 * loop run side by side, each handler starting the next step. send and drop only post to the
 * stream's executor, so other threads may call them; the fields have no mutex and rely on that
 * executor running one handler at a time. Each pending operation holds a shared pointer, which
 * keeps the connection alive until its last handler has run.
 */
#include "gateway/ws_session.hpp"

#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <deque>
#include <memory>

namespace norvek::sandbox::gateway {
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;

namespace {

// Frames waiting for a reader that does not read: past this the connection is closed.
constexpr std::size_t kMaxQueuedFrames = 2000;

class WsSession : public Socket, public std::enable_shared_from_this<WsSession> {
 public:
  WsSession(Gateway& gateway, beast::tcp_stream&& stream, std::string session_id)
      : gateway_(gateway), ws_(std::move(stream)), session_id_(std::move(session_id)) {}

  void start(http::request<http::string_body>&& upgrade) {
    upgrade_ = std::move(upgrade);
    // The WebSocket keeps its own time: the pages say nothing, so pings tell a live peer.
    beast::get_lowest_layer(ws_).expires_never();
    // A peer silent for 60 seconds is dropped, but its replies to pings count as activity, so a
    // page that never sends stays connected.
    websocket::stream_base::timeout timeout{};
    timeout.handshake_timeout = std::chrono::seconds(30);
    timeout.idle_timeout = std::chrono::seconds(60);
    timeout.keep_alive_pings = true;
    ws_.set_option(timeout);
    ws_.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& res) { res.set(http::field::server, "norvek-sandbox"); }));
    ws_.read_message_max(kMaxClientMessageBytes);
    // Registered before the answer goes out: a client that sends right after the 101 must
    // still see the events of that send. Frames wait in the queue until the accept is done.
    gateway_.add_socket(shared_from_this());
    ws_.async_accept(upgrade_, [self = shared_from_this()](beast::error_code ec) {
      if (ec) {
        self->closed_ = true;
        self->queue_.clear();
        return;
      }
      self->accepted_ = true;
      // enqueue starts no write before the accept, so frames that gathered meanwhile have to be
      // set going here.
      if (!self->queue_.empty()) self->write_next();
      self->read();
    });
  }

  void send(std::shared_ptr<const std::string> frame) override {
    net::post(ws_.get_executor(),
              [self = shared_from_this(), frame = std::move(frame)] { self->enqueue(frame); });
  }

  void drop() override {
    net::post(ws_.get_executor(), [self = shared_from_this()] { self->close_now(); });
  }

  const std::string& session_id() const override { return session_id_; }

 private:
  void read() {
    // Reads a piece at a time, so a large message need not be held whole in memory.
    ws_.async_read_some(
        buffer_, kMaxClientFrameBytes,
        [self = shared_from_this()](beast::error_code ec, std::size_t n) { self->on_read(ec, n); });
  }

  void on_read(beast::error_code ec, std::size_t n) {
    if (ec) {
      closed_ = true;
      return;
    }
    message_bytes_ += n;
    // Counts across the pieces of one message: 100 KiB may come as 65536 and 36864 bytes, and the
    // second piece passes the limit, while exactly 65536 does not. From then on each piece is
    // thrown away on arrival, which keeps the buffer small.
    if (message_bytes_ > kMaxClientFrameBytes) {
      oversized_ = true;
      buffer_.consume(buffer_.size());
    }
    if (!ws_.is_message_done()) return read();
    // Waits for the end of the message, so an oversized one gets a single error frame however many
    // pieces it had.
    if (oversized_) {
      enqueue(std::make_shared<const std::string>(
          R"({"type":"gateway.error","data":{"code":"MESSAGE_TOO_LARGE",)"
          R"("message":"El mensaje supera el límite de la conexión y se descartó."}})"));
    }
    // Nothing a client says here changes anything: the frame is dropped unread.
    buffer_.consume(buffer_.size());
    message_bytes_ = 0;
    oversized_ = false;
    read();
  }

  void enqueue(const std::shared_ptr<const std::string>& frame) {
    if (closed_) return;
    if (queue_.size() >= kMaxQueuedFrames) return close_now();
    queue_.push_back(frame);
    // The frame being written stays in the queue, so a size of 1 means no write is running.
    // Otherwise the running chain picks the new frame up; a second write at the same time is not
    // allowed on the stream.
    if (accepted_ && queue_.size() == 1) write_next();
  }

  void write_next() {
    ws_.text(true);
    // The buffer points into the front frame, which is why it is popped only in the handler.
    ws_.async_write(net::buffer(*queue_.front()),
                    [self = shared_from_this()](beast::error_code ec, std::size_t) {
                      if (ec) {
                        self->closed_ = true;
                        self->queue_.clear();
                        return;
                      }
                      self->queue_.pop_front();
                      if (!self->queue_.empty()) self->write_next();
                    });
  }

  void close_now() {
    // Ends the TCP connection without a closing handshake; pending reads and writes then finish
    // with an error. The queue is left alone because a write may still be using its front, and
    // errors are ignored since the socket may already be closed.
    closed_ = true;
    beast::error_code ec;
    auto& socket = beast::get_lowest_layer(ws_).socket();
    socket.shutdown(net::ip::tcp::socket::shutdown_both, ec);
    socket.close(ec);
  }

  Gateway& gateway_;
  websocket::stream<beast::tcp_stream> ws_;
  std::string session_id_;
  http::request<http::string_body> upgrade_;
  beast::flat_buffer buffer_;
  std::size_t message_bytes_ = 0;
  bool oversized_ = false;
  bool closed_ = false;
  bool accepted_ = false;
  std::deque<std::shared_ptr<const std::string>> queue_;
};

}  // namespace

void start_socket(Gateway& gateway, beast::tcp_stream&& stream,
                  http::request<http::string_body>&& upgrade, const std::string& session_id) {
  // Built first and started second because shared_from_this needs an owning shared pointer, which
  // does not exist yet inside the constructor. This pointer is temporary; the accept handler takes
  // over ownership.
  std::make_shared<WsSession>(gateway, std::move(stream), session_id)->start(std::move(upgrade));
}

}  // namespace norvek::sandbox::gateway
