// The messages between the page's RTCPeerConnection and the shell's WebRTC peers, independent of
// the webview: each request is parsed and checked here (sender origin, window address, size,
// operation, connection, description, data-channel text) before any platform code sees it, and
// every answer the page receives is written here. Error names are the standard DOMException names
// the page's promises reject with. The events of a connection wait for the page in an
// EventQueue, which bounds what one connection may hold.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <variant>

namespace norvek::rtc {

// Longest request message, refused before it is parsed (a description or a channel message,
// escaped as JSON text).
constexpr std::size_t kMaxRequestBytes = 1024 * 1024;
// Longest SDP text of a description, either way.
constexpr std::size_t kMaxSdpBytes = 64 * 1024;
// Longest data-channel message, either way, in bytes of UTF-8: the 64 KiB a data channel
// carries when neither side names a larger size, as webrtcbin's does.
constexpr std::size_t kMaxChannelMessageBytes = 64 * 1024;
// Longest data-channel label.
constexpr std::size_t kMaxLabelBytes = 256;
// Connections one window may hold open at once.
constexpr std::size_t kMaxConnectionsPerView = 4;
// Bytes of events one connection may hold before the page takes them.
constexpr std::size_t kMaxPendingEventBytes = 2 * 1024 * 1024;

struct Failure {
  std::string name;     // "SecurityError", "InvalidAccessError", "OperationError", ...
  std::string message;  // Spanish, for the page's console and alerts
};

// A new connection; `microphone` when the page added its audio track.
struct Open {
  bool microphone = false;
};
struct CreateChannel {
  int id = 0;
  std::string label;
};
struct CreateOffer {
  int id = 0;
};
struct SetDescription {
  int id = 0;
  bool local = false;
  std::string type;  // "offer", "answer" or "pranswer"
  std::string sdp;
};
struct Send {
  int id = 0;
  std::string text;
};
struct Microphone {
  int id = 0;
  bool enabled = false;
};
// Answered when the connection has events for the page, or has closed.
struct Wait {
  int id = 0;
};
struct Close {
  int id = 0;
};

using Request = std::variant<Failure, Open, CreateChannel, CreateOffer, SetDescription, Send,
                             Microphone, Wait, Close>;

// `message` is the JSON text the page sent; `sender_origin` the origin the sending frame
// reported, `view_uri` the address the window shows. Both must be `page_origin`.
Request parse_request(std::string_view message, std::string_view sender_origin,
                      std::string_view view_uri, std::string_view page_origin);

// One event for the page: "connectionstatechange" and "iceconnectionstatechange" with the new
// state, "open" with the label, "message" with the text, "close", "track", "warning" with a
// Spanish text (a message dropped, a pipeline error).
struct Event {
  std::string type;
  std::string value;
};

// The events of one connection, oldest first. A message that would take the held bytes over
// the limit is dropped, and the page is told once per run of drops with a "warning".
class EventQueue {
 public:
  explicit EventQueue(std::size_t max_bytes = kMaxPendingEventBytes) : max_bytes_(max_bytes) {}
  void push(Event event);
  bool empty() const { return events_.empty(); }
  std::size_t bytes() const { return bytes_; }
  std::size_t dropped() const { return dropped_; }
  // Every event held, as the answer to a wait; the queue is left empty.
  std::string take_answer(bool closed);

 private:
  std::size_t max_bytes_;
  std::deque<Event> events_;
  std::size_t bytes_ = 0;
  std::size_t dropped_ = 0;
  bool dropping_ = false;
};

// Answers, as JSON text.
std::string failure_answer(const Failure& failure);
std::string done_answer();
std::string opened_answer(int id);
std::string sdp_answer(std::string_view type, std::string_view sdp);

}  // namespace norvek::rtc
