// Test helpers for the messaging gateway: its REST routes through the running sandbox and a
// WebSocket client that collects the pushed frames on a thread of its own.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "sandbox_client.hpp"

namespace sandbox_test {

struct GatewayAnswer {
  int status = 0;
  nlohmann::json body;  // null when the answer was not JSON
  std::string raw, content_type, content_type_options;
  const nlohmann::json& data() const { return body["data"]; }
  std::string code() const;  // error.code, empty when none
};

GatewayAnswer gateway(unsigned short port, const std::string& method, const std::string& route,
                      const std::string& body = "",
                      std::vector<std::pair<std::string, std::string>> headers = {});

// multipart/form-data with plain fields and one file part named "file".
struct MediaForm {
  std::string to, caption, ptt = "false", client_message_id;
  std::string file_name, mime, bytes;
};
GatewayAnswer send_media(unsigned short port, const MediaForm& form, const std::string& key);

// Creates a session and scans its QR; answers its id.
std::string paired_session(const RunningSandbox& sandbox, const std::string& name);
std::string new_ticket(unsigned short port);

class WsClient {
 public:
  // handshake_status() is 101 on success, else the HTTP status of the refusal.
  WsClient(unsigned short port, const std::string& target, const std::string& origin = "");
  ~WsClient();
  int handshake_status() const { return handshake_status_; }
  // The next text frame as JSON (a frame that is not JSON reads as its text), or nullopt.
  std::optional<nlohmann::json> next(std::chrono::milliseconds wait = std::chrono::seconds(5));
  // Frames up to and including the first that matches; nullopt when none came in time.
  std::optional<nlohmann::json> until(const std::function<bool(const nlohmann::json&)>& match,
                                      std::chrono::milliseconds wait = std::chrono::seconds(5));
  bool wait_closed(std::chrono::milliseconds wait = std::chrono::seconds(5));
  void send_text(const std::string& text);

 private:
  void read();
  boost::asio::io_context ioc_;
  boost::beast::websocket::stream<boost::asio::ip::tcp::socket> ws_;
  boost::beast::flat_buffer buffer_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::string> frames_;
  bool closed_ = false;
  int handshake_status_ = 0;
};

}  // namespace sandbox_test
