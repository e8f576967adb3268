// The assistant's realtime speech session: answers the page's WebRTC offer with a webrtcbin
// peer of its own, takes the microphone track (bytes counted, nothing recognised) and speaks the
// realtime event protocol on the data channel "oai-events". What the "speech service" hears is
// scripted by the tests (each commit of the audio buffer takes the next scripted transcript) or,
// in the demo, read from a file the person edits.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app.hpp"

namespace norvek::webrtc {
class MainLoopThread;
class Peer;
}  // namespace norvek::webrtc

namespace norvek::sandbox::realtime {

inline constexpr const char* kChannelLabel = "oai-events";
inline constexpr std::size_t kMaxOfferBytes = 64 * 1024;
// A client event longer than this is dropped and answered with an "error" event. Below the
// 64 KiB a data channel carries when the answer names no larger size.
inline constexpr std::size_t kMaxEventBytes = 48 * 1024;
// Received events kept per session for the test report (the latest ones).
inline constexpr std::size_t kKeptEvents = 200;

struct Limits {
  // Open at once per company, so one company's offers never block another's assistant; and in
  // all, so the machine's resources stay bounded. More are answered 429.
  std::size_t max_peers_per_company = 4;
  std::size_t max_peers = 32;
  std::chrono::milliseconds idle{120'000};    // a peer silent this long is closed
  std::chrono::milliseconds connect{15'000};  // a peer whose channel never opened in this time
};

class Realtime {
 public:
  Realtime();
  ~Realtime();
  Realtime(const Realtime&) = delete;
  Realtime& operator=(const Realtime&) = delete;

  // POST /api/norvek-pro/assistant/realtime/session (body: the SDP offer).
  Response open_session(const Request& req);
  // /__test/voz/… (script, state, send, close, limits).
  Response test_control(const Request& req);
  void reset();  // closes every peer and forgets the script
  // The demo's speech service: with nothing scripted, a commit hears the last line of the
  // folder's escucha.txt (demo_voice.hpp). Set once at start.
  void set_demo_folder(std::filesystem::path folder);

 private:
  struct Session;
  using SessionPtr = std::shared_ptr<Session>;

  webrtc::MainLoopThread& loop();
  void on_open(const SessionPtr& session, const std::string& label);
  void on_message(const SessionPtr& session, const std::string& text);
  void on_oversized(const SessionPtr& session, std::size_t bytes);
  void send(const SessionPtr& session, nlohmann::json event);
  void close_idle();
  std::size_t live_sessions() const;  // under mutex_
  std::size_t live_sessions(std::int64_t company_id) const;

  mutable std::mutex mutex_;
  std::unique_ptr<webrtc::MainLoopThread> loop_;  // started by the first session
  std::vector<SessionPtr> sessions_;
  std::deque<nlohmann::json> transcripts_;  // per commit: text, null (nothing) or {"events":[…]}
  std::deque<nlohmann::json> responses_;    // per response.create: {"output":[…]}
  Limits limits_;
  std::uint64_t next_id_ = 1;
  std::filesystem::path demo_folder_;  // empty: only the test control's script is heard
};

// The route handler, for the App's table.
Response session_route(App& app, const Request& req);

}  // namespace norvek::sandbox::realtime
