// The messaging gateway's stand-in: sessions of a simulated phone that pairs by QR, chats and
// history per session, sends that honour Idempotency-Key and move through queued → sent →
// delivered → read, media, realtime tickets and the events pushed on the WebSocket.
// REST answers use the gateway's envelope: {"ok":true,"data":…} or
// {"ok":false,"error":{"code","message"}}.
#pragma once

#include <boost/asio/any_io_executor.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app.hpp"
#include "gateway/records.hpp"

namespace norvek::sandbox::gateway {

inline constexpr const char* kPrefix = "/api/norvek-pro";
inline constexpr const char* kSocketPath = "/api/norvek-pro/ws";
// Media uploads may be larger than the other bodies.
inline constexpr std::size_t kMaxMediaBytes = 16 * 1024 * 1024;
// What the media route reads at most: the largest file and its multipart framing.
inline constexpr std::size_t kMaxMediaBodyBytes = kMaxMediaBytes + 64 * 1024;
// Media is held in memory; past this total the oldest files are let go.
inline constexpr std::size_t kMaxHeldMediaBytes = 64 * 1024 * 1024;
inline constexpr std::size_t kMaxTextChars = 65536;

// One open WebSocket, as the gateway sees it.
class Socket {
 public:
  virtual ~Socket() = default;
  virtual void send(std::shared_ptr<const std::string> frame) = 0;
  virtual void drop() = 0;  // closes the connection without a closing handshake
  virtual const std::string& session_id() const = 0;
};

struct Timing {
  std::chrono::milliseconds status_step{150};  // between queued, sent, delivered and read
  std::chrono::milliseconds ticket_life{60'000};
  int polls_to_pair = 3;  // QR answers before the simulated phone scans it
};

class Gateway {
 public:
  explicit Gateway(Timing timing = {});
  ~Gateway();
  Gateway(const Gateway&) = delete;
  Gateway& operator=(const Gateway&) = delete;

  // Status progress runs on timers of this executor; without one, sends stay queued.
  void attach(boost::asio::any_io_executor executor);

  static bool owns(const std::string& path);  // a REST route of the gateway
  Response handle(const Request& req);
  Response test_control(const Request& req);  // /__test/whatsapp/…
  void reset();

  // The session a ticket was issued for; a ticket opens one socket only.
  std::optional<std::string> redeem_ticket(const std::string& ticket);
  void add_socket(const std::shared_ptr<Socket>& socket);
  std::size_t open_sockets();

 private:
  struct Event {
    std::string id, session_id;
    std::shared_ptr<const std::string> frame;
  };
  struct Ticket {
    std::string session_id;
    std::chrono::steady_clock::time_point expires;
  };
  struct Idempotent {
    std::string fingerprint;
    Response answer;
  };

  Response rest(const Request& req, const std::string& route);
  Response sessions_route(const Request& req, const std::vector<std::string>& parts);
  Response send_text(const Request& req);
  Response send_media(const Request& req);
  Response chat_list(const Request& req, const std::string& kind);  // chats, contacts, groups
  Response days(const Request& req, const std::string& jid);
  Response messages(const Request& req, const std::string& jid);
  Response media(const std::string& id);
  Response ticket();
  Response control(const Request& req);

  // With mutex_ held.
  Session& current_locked();
  Session* session_locked(const std::string& id);
  std::string new_id(const std::string& prefix);
  void connect_locked(Session& s);
  Message& store_send_locked(Session& s, const std::string& to, Message m);
  std::string recipient_jid_locked(Session& s, const std::string& to);
  std::optional<Response> replay_locked(Session& s, const std::string& key,
                                        const std::string& fingerprint);
  void remember_locked(const std::string& session_id, const std::string& key,
                       const std::string& fingerprint, const Response& answer);
  // Lets the oldest media go while all held media is over kMaxHeldMediaBytes.
  void cap_media_locked();
  // Builds the frame, keeps it for replays and queues it for flush().
  void event_locked(const std::string& session_id, const std::string& type, json data);

  // Sends the queued frames; called without the lock, after every change.
  void flush();
  void push(const Event& e);
  void progress(const std::string& session_id, const std::string& message_id, std::size_t step);
  void later(std::chrono::milliseconds delay, std::function<void()> fn);

  Timing timing_;
  std::mutex mutex_;
  std::map<std::string, Session> sessions_;
  std::string current_;  // the session G8–G16 act on
  std::map<std::string, Ticket> tickets_;
  std::map<std::string, std::map<std::string, Idempotent>> idempotency_;  // session → key → answer
  std::deque<Event> events_;                                              // the latest, for replays
  std::vector<Event> outbox_;
  std::vector<std::weak_ptr<Socket>> sockets_;
  std::int64_t next_seq_ = 1;
  std::int64_t next_event_ = 1;
  std::string run_tag_;  // keeps event ids unique across restarts
  std::optional<boost::asio::any_io_executor> executor_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace norvek::sandbox::gateway
