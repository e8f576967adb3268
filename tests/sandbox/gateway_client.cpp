/*
 * Drives the gateway from a test in two ways: blocking HTTP calls, with the answer kept both as
 * raw text and as parsed JSON, and a WebSocket whose frames are gathered on a background thread.
 * The media, pairing and ticket helpers all go through the same HTTP call. A test that wants
 * events pairs a session, takes a ticket and opens the socket with that ticket in its target. The
 * socket's thread queues frames under a mutex and wakes the waiting test, which takes them out in
 * arrival order.
 */
#include "gateway_client.hpp"

#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <future>
#include <stdexcept>

namespace sandbox_test {
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using nlohmann::json;

std::string GatewayAnswer::code() const {
  // The order of the checks matters: operator[] on a const json needs the key to exist, so
  // contains() has to come before it.
  if (!body.is_object() || !body.contains("error") || !body["error"].is_object()) return "";
  return body["error"].value("code", "");
}

GatewayAnswer gateway(unsigned short port, const std::string& method, const std::string& route,
                      const std::string& body,
                      std::vector<std::pair<std::string, std::string>> headers) {
  HttpRequest request{method, "/api/norvek-pro" + route, body, std::move(headers)};
  HttpResult r = send(port, request);
  GatewayAnswer a;
  a.status = r.status;
  a.raw = r.body;
  a.content_type = r.content_type;
  a.content_type_options = r.content_type_options;
  // With exceptions off, a body that is not JSON gives a discarded value, turned into null below.
  // That lets media downloads use this call too, with their bytes read from raw.
  a.body = json::parse(r.body, nullptr, false);
  if (a.body.is_discarded()) a.body = nullptr;
  return a;
}

GatewayAnswer send_media(unsigned short port, const MediaForm& form, const std::string& key) {
  // No part may contain this text after a line break and two dashes, or the form would be cut
  // there.
  const std::string boundary = "----norvekgatewaytest";
  std::string body;
  auto field = [&](const std::string& name, const std::string& value) {
    body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" +
            value + "\r\n";
  };
  field("to", form.to);
  field("caption", form.caption);
  field("ptt", form.ptt);
  field("clientMessageId", form.client_message_id);
  body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
          form.file_name + "\"\r\nContent-Type: " + form.mime + "\r\n\r\n" + form.bytes + "\r\n";
  body += "--" + boundary + "--\r\n";
  std::vector<std::pair<std::string, std::string>> headers = {
      {"Content-Type", "multipart/form-data; boundary=" + boundary}};
  // An empty key leaves the header out altogether instead of sending it empty.
  if (!key.empty()) headers.emplace_back("Idempotency-Key", key);
  return gateway(port, "POST", "/messages/media", body, headers);
}

std::string paired_session(const RunningSandbox& sandbox, const std::string& name) {
  auto created =
      gateway(sandbox.port(), "POST", "/whatsapp/sessions", json{{"companyName", name}}.dump());
  if (created.status != 201) throw std::runtime_error("session not created: " + created.raw);
  std::string id = created.data()["id"];
  auto scanned = sandbox.control("whatsapp/scan", {{"sessionId", id}});
  if (scanned.value("ok", false) != true) throw std::runtime_error("scan failed");
  return id;
}

std::string new_ticket(unsigned short port) {
  auto t = gateway(port, "POST", "/realtime/ticket", "{}");
  if (t.status != 200) throw std::runtime_error("no ticket: " + t.raw);
  return t.data()["ticket"];
}

// Connects and shakes hands on the caller's thread, so the status is known once the constructor
// returns. A refused handshake leaves the client closed and starts no thread.
WsClient::WsClient(unsigned short port, const std::string& target, const std::string& origin)
    : ws_(ioc_) {
  ws_.next_layer().connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
  ws_.set_option(websocket::stream_base::decorator([origin](websocket::request_type& req) {
    if (!origin.empty()) req.set(http::field::origin, origin);
  }));
  ws_.read_message_max(64 * 1024 * 1024);
  websocket::response_type res;
  beast::error_code ec;
  ws_.handshake(res, "127.0.0.1:" + std::to_string(port), target, ec);
  handshake_status_ = res.result_int();
  if (ec) {
    closed_ = true;
    return;
  }
  // The first read is queued before the thread starts, because run() returns at once when it has
  // no work.
  read();
  thread_ = std::thread([this] { ioc_.run(); });
}

WsClient::~WsClient() {
  // The close is posted so that the socket is touched on the thread that runs it. It makes the
  // pending read fail, that handler starts no new read, run() runs out of work and the join
  // returns.
  net::post(ioc_, [this] {
    beast::error_code ec;
    ws_.next_layer().shutdown(tcp::socket::shutdown_both, ec);
    ws_.next_layer().close(ec);
  });
  if (thread_.joinable()) thread_.join();
}

void WsClient::read() {
  ws_.async_read(buffer_, [this](beast::error_code ec, std::size_t) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (ec) {
      closed_ = true;
      cv_.notify_all();
      return;
    }
    frames_.push_back(beast::buffers_to_string(buffer_.data()));
    // Without this the next frame would be appended to the one just stored.
    buffer_.consume(buffer_.size());
    cv_.notify_all();
    // Called with the mutex held, which cannot deadlock: Asio never runs the new handler from
    // inside async_read.
    read();
  });
}

std::optional<json> WsClient::next(std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!cv_.wait_for(lock, wait, [this] { return !frames_.empty() || closed_; }))
    return std::nullopt;
  // Frames that came before a close are still handed out; only an empty queue gives nullopt.
  if (frames_.empty()) return std::nullopt;
  std::string text = std::move(frames_.front());
  frames_.pop_front();
  json j = json::parse(text, nullptr, false);
  return j.is_discarded() ? json(text) : j;
}

std::optional<json> WsClient::until(const std::function<bool(const json&)>& match,
                                    std::chrono::milliseconds wait) {
  auto deadline = std::chrono::steady_clock::now() + wait;
  while (true) {
    // What is left is worked out from one fixed deadline, so frames that don't match can't stretch
    // the wait. Those frames are dropped and a later next() won't see them.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    auto frame = next(left);
    if (!frame) return std::nullopt;
    if (match(*frame)) return frame;
  }
}

bool WsClient::wait_closed(std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> lock(mutex_);
  return cv_.wait_for(lock, wait, [this] { return closed_; });
}

void WsClient::send_text(const std::string& text) {
  std::promise<beast::error_code> done;
  // Capturing by reference holds because the caller blocks below until the write is done. The
  // socket must still be open, as the posted write needs the thread to be running.
  net::post(ioc_, [&] {
    ws_.text(true);
    ws_.async_write(net::buffer(text),
                    [&](beast::error_code ec, std::size_t) { done.set_value(ec); });
  });
  auto ec = done.get_future().get();
  if (ec) throw std::runtime_error("write failed: " + ec.message());
}

}  // namespace sandbox_test
