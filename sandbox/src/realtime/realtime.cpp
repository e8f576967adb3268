/*
 * Answers WebRTC offers and then plays the speech service over each session's data channel, with
 * replies taken from scripted queues or the demo file. open_session checks the request, creates a
 * peer, lists the session and returns the SDP answer; from then on the peer's callbacks drive
 * on_open, on_message and on_oversized, which reply through send. A periodic close_idle ends
 * sessions that stall, and test_control scripts and inspects all of this. The sessions, queues and
 * limits are shared between threads under mutex_, which is released before a peer is asked to
 * answer, send or close.
 */
#include "realtime/realtime.hpp"

#include <algorithm>
#include <utility>

#include "auth/access_token.hpp"
#include "realtime/demo_voice.hpp"
#include "webrtc/main_loop_thread.hpp"
#include "webrtc/peer.hpp"

namespace norvek::sandbox::realtime {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kModel = "gpt-realtime-2.1";
// open_session blocks its calling thread for up to this long while the peer prepares its answer.
constexpr std::chrono::seconds kAnswerTime{10};
// Closed sessions kept for the test report.
constexpr std::size_t kKeptClosedSessions = 16;
// Longest event the test control may push: what a data channel carries when neither end names
// a larger size (webrtcbin refuses longer messages).
constexpr std::size_t kMaxPushedBytes = 64 * 1024;

Response failure(int status, const std::string& code, const std::string& message) {
  return json_response({{"ok", false}, {"error", {{"code", code}, {"message", message}}}}, status);
}

// Parameters, spaces and letter case are ignored: "Application/SDP ; charset=utf-8" is cut at the
// semicolon, stripped and lowered to "application/sdp". Without a semicolon, find returns npos and
// substr keeps the whole text.
bool is_sdp(const std::string& content_type) {
  std::string type = content_type.substr(0, content_type.find(';'));
  type.erase(std::remove(type.begin(), type.end(), ' '), type.end());
  std::transform(type.begin(), type.end(), type.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return type == "application/sdp";
}

json error_event(const std::string& code, const std::string& message) {
  return {{"type", "error"},
          {"error", {{"type", "invalid_request_error"}, {"code", code}, {"message", message}}}};
}

}  // namespace

// One voice session, from its offer until it drops out of the report. Its id, owner and peer are
// filled in before it joins sessions_ and stay fixed afterwards; the fields that change later are
// guarded by mutex_. Once closed is set it is not cleared again, and the entry remains so that the
// test report can still show it.
struct Realtime::Session {
  std::string id;
  std::int64_t company_id = 0;
  std::string user;
  std::shared_ptr<webrtc::Peer> peer;
  bool closed = false;
  // True while the channel named kChannelLabel is open; a channel with another label leaves it
  // false and gets no replies.
  bool channel_open = false;
  std::string label;
  std::string connection_state = "new";
  std::string ice_state = "new";
  std::deque<json> received;
  // Just the type of each event that went through send, in order. Text pushed by the "send" test
  // route bypasses that method and is not listed.
  std::vector<std::string> sent;
  std::size_t oversized = 0;
  std::size_t malformed = 0;
  Clock::time_point created = Clock::now();
  bool opened = false;  // its channel opened once: it connected
  Clock::time_point last_activity = Clock::now();
  // The peer's audio byte count at the last close_idle pass; a different count at the next pass
  // means that audio arrived in between.
  std::uint64_t audio_bytes_seen = 0;
  json config = json::object();
  // Shared by items and responses: in session sess_7 a first commit yields item_sess_7_1, and a
  // response.create after it yields resp_sess_7_2.
  std::uint64_t next_item = 1;
  std::uint64_t next_event = 1;
};

Realtime::Realtime() = default;

// The peers are closed while their loop still exists. The loop is then dropped explicitly, before
// the other members are destroyed, because its timer calls close_idle on this object.
Realtime::~Realtime() {
  reset();
  loop_.reset();
}

webrtc::MainLoopThread& Realtime::loop() {
  // Under mutex_: the loop (and GStreamer) start with the first session only.
  if (!loop_) {
    loop_ = std::make_unique<webrtc::MainLoopThread>();
    loop_->every(1000, [this] { close_idle(); });
  }
  return *loop_;
}

// Both counts expect the caller to hold mutex_. They must not lock it themselves: open_session
// calls them with it held, and a std::mutex cannot be locked twice by one thread.
std::size_t Realtime::live_sessions() const {
  return static_cast<std::size_t>(std::count_if(sessions_.begin(), sessions_.end(),
                                                [](const SessionPtr& s) { return !s->closed; }));
}

std::size_t Realtime::live_sessions(std::int64_t company_id) const {
  return static_cast<std::size_t>(std::count_if(
      sessions_.begin(), sessions_.end(),
      [company_id](const SessionPtr& s) { return !s->closed && s->company_id == company_id; }));
}

// Opens a session from an SDP offer. The request is checked before anything is created, so a
// refused token, type, size or offer costs no peer and takes no slot.
Response Realtime::open_session(const Request& req) {
  auto token = auth::bearer_token(req.authorization);
  if (!token) return failure(401, "MISSING_TOKEN", "Falta el token de acceso del asistente.");
  auto claims = auth::verify_access_token(*token, std::chrono::system_clock::now());
  if (!claims) return failure(401, "INVALID_TOKEN", "El token de acceso venció o no es válido.");
  if (!is_sdp(req.content_type)) {
    return failure(415, "UNSUPPORTED_MEDIA_TYPE", "La oferta debe enviarse como application/sdp.");
  }
  if (req.body.size() > kMaxOfferBytes) {
    return failure(413, "OFFER_TOO_LARGE", "La oferta SDP es demasiado grande.");
  }
  // A plain text search that turns away offers without a data channel early; the offer itself is
  // left for peer->answer to judge.
  if (req.body.find("m=application") == std::string::npos) {
    return failure(400, "INVALID_OFFER", "La oferta no trae un canal de datos.");
  }

  auto session = std::make_shared<Session>();
  // The session owns its peer and the peer is given these callbacks, so capturing the session
  // strongly could form a cycle that keeps both alive. When the session is gone, lock() returns
  // null and the callback does nothing.
  std::weak_ptr<Session> weak = session;
  webrtc::PeerEvents events;
  // A connection that failed ends its session (the page starts a new one).
  events.connection_state = [this, weak](const std::string& state) {
    // The peer is copied out under the lock and closed after it is released. These callbacks lock
    // mutex_ themselves, so closing with it held could deadlock if close() led to one of them. The
    // same pattern is used wherever a peer is closed.
    std::shared_ptr<webrtc::Peer> failed;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto s = weak.lock();
      if (!s) return;
      s->connection_state = state;
      if (state != "failed" || s->closed) return;
      s->closed = true;
      s->channel_open = false;
      failed = s->peer;
    }
    failed->close();
  };
  // Recorded for the test report only; it is the connection state above that ends a session.
  events.ice_connection_state = [this, weak](const std::string& state) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto s = weak.lock()) s->ice_state = state;
  };
  events.channel_open = [this, weak](const std::string& label) {
    if (auto s = weak.lock()) on_open(s, label);
  };
  events.channel_message = [this, weak](const std::string& text) {
    if (auto s = weak.lock()) on_message(s, text);
  };
  events.channel_oversized = [this, weak](std::size_t bytes) {
    if (auto s = weak.lock()) on_oversized(s, bytes);
  };
  // The page closing its channel ends the session, as the service does.
  events.channel_close = [this, weak] {
    std::shared_ptr<webrtc::Peer> ended;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto s = weak.lock();
      // A session that was already ended elsewhere, by close_idle for example, is left alone, so
      // its peer is not closed again from here.
      if (!s || s->closed) return;
      s->channel_open = false;
      s->closed = true;
      ended = s->peer;
    }
    ended->close();
  };
  webrtc::PeerOptions options;
  options.incoming = webrtc::IncomingAudio::kCount;
  options.loopback_only = true;
  options.max_message_bytes = kMaxEventBytes;
  options.max_send_bytes = kMaxPushedBytes;

  std::shared_ptr<webrtc::Peer> peer;
  {
    // Counting the live sessions and adding the new one happen under a single lock, so two offers
    // arriving together cannot both take the last slot. With a company limit of 2 and two live
    // sessions, 2 >= 2 refuses the third; closed sessions do not count.
    std::lock_guard<std::mutex> lock(mutex_);
    if (live_sessions(claims->company_id) >= limits_.max_peers_per_company ||
        live_sessions() >= limits_.max_peers) {
      return failure(429, "TOO_MANY_SESSIONS", "Hay demasiadas sesiones de voz abiertas.");
    }
    std::string why;
    peer = webrtc::Peer::create(loop().context(), options, std::move(events), &why);
    if (!peer) return failure(503, "REALTIME_UNAVAILABLE", why);
    session->id = "sess_" + std::to_string(next_id_++);
    session->company_id = claims->company_id;
    session->user = claims->user;
    session->peer = peer;
    // Listed before the answer is ready, so the slot is already taken while the peer works. Every
    // failure after this point must mark the session closed to give the slot back.
    sessions_.push_back(session);
    // Only the latest closed sessions stay for the report.
    std::size_t closed = sessions_.size() - live_sessions();
    // New sessions go to the back, so walking from the front removes the oldest closed ones first
    // and steps over live ones. With 18 closed sessions, two are erased and 16 remain.
    for (auto it = sessions_.begin(); closed > kKeptClosedSessions && it != sessions_.end();) {
      if ((*it)->closed) {
        it = sessions_.erase(it);
        --closed;
      } else {
        ++it;
      }
    }
  }
  // Runs without mutex_, because the wait may be long and the peer's callbacks and other requests
  // need the lock in the meantime.
  auto answer = peer->answer(req.body);
  webrtc::SdpOutcome outcome;
  if (answer.wait_for(kAnswerTime) == std::future_status::ready) {
    outcome = answer.get();
  } else {
    outcome.error = "Se agotó el tiempo para responder la oferta.";
  }
  if (!outcome.ok) {
    // Reached on a refused offer and on a timeout alike. Setting closed frees the slot but keeps
    // the entry visible in the test report.
    peer->close();
    std::lock_guard<std::mutex> lock(mutex_);
    session->closed = true;
    return failure(400, "INVALID_OFFER", "No se pudo responder la oferta: " + outcome.error);
  }
  Response res;
  res.status = 201;
  res.content_type = "application/sdp";
  res.body = outcome.sdp;
  res.headers.emplace_back("Location", "/api/norvek-pro/assistant/realtime/session/" + session->id);
  return res;
}

void Realtime::on_open(const SessionPtr& session, const std::string& label) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    session->label = label;
    session->channel_open = label == kChannelLabel;
    // Stays true after the channel closes. close_idle uses it to tell a session that once
    // connected from an offer that never did.
    session->opened = session->opened || session->channel_open;
    session->last_activity = Clock::now();
    if (!session->channel_open) return;  // only the events channel is spoken to
  }
  // Called after the block above has released mutex_, since send takes that lock itself.
  send(session, {{"type", "session.created"},
                 {"session",
                  {{"id", session->id},
                   {"object", "realtime.session"},
                   {"type", "realtime"},
                   {"model", kModel}}}});
}

// Takes only the size of the message, not its text. The event is counted and answered with an
// error, and the session stays open.
void Realtime::on_oversized(const SessionPtr& session, std::size_t bytes) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++session->oversized;
    session->last_activity = Clock::now();
  }
  send(session, error_event("message_too_large", "El evento de " + std::to_string(bytes) +
                                                     " bytes supera el máximo permitido."));
}

// Handles one event from the page. Parsing is done before locking, the replies are gathered under
// mutex_ so that they match one consistent state, and they are sent once the lock is released.
void Realtime::on_message(const SessionPtr& session, const std::string& text) {
  json event;
  try {
    event = parse_request_json(text);
  } catch (const BodyNotJson&) {
    // A null event fails the is_object test below, so text that is not JSON is counted and
    // answered like an event without a type.
    event = nullptr;
  }
  std::vector<json> replies;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set before any check, so even a malformed event keeps the session from going idle.
    session->last_activity = Clock::now();
    if (!session->channel_open) return;
    if (!event.is_object() || !event.contains("type") || !event["type"].is_string()) {
      ++session->malformed;
      replies.push_back(error_event("invalid_event", "El evento no es un objeto JSON con type."));
    } else {
      session->received.push_back(event);
      if (session->received.size() > kKeptEvents) session->received.pop_front();
      const std::string type = event["type"];
      if (type == "session.update") {
        if (event.contains("session") && event["session"].is_object()) {
          // Merges at the top level only: keys absent from the update keep their value, but a
          // nested object is replaced whole. A config of {"a":{"x":1}} updated with {"a":{"y":2}}
          // becomes {"a":{"y":2}}.
          session->config.update(event["session"]);
        }
        json updated = session->config;
        // Written after the merge, into a copy, so an id or model sent by the page cannot change
        // what is reported.
        updated["id"] = session->id;
        updated["model"] = kModel;
        replies.push_back({{"type", "session.updated"}, {"session", updated}});
      } else if (type == "input_audio_buffer.clear") {
        replies.push_back({{"type", "input_audio_buffer.cleared"}});
      } else if (type == "input_audio_buffer.commit") {
        const std::string item = "item_" + session->id + "_" + std::to_string(session->next_item++);
        replies.push_back({{"type", "input_audio_buffer.committed"}, {"item_id", item}});
        json turn = nullptr;
        // Each commit uses up one scripted turn. A scripted null also counts as a turn: the commit
        // is acknowledged, no transcript follows, and the demo file is not read.
        if (!transcripts_.empty()) {
          turn = std::move(transcripts_.front());
          transcripts_.pop_front();
        } else if (!demo_folder_.empty()) {
          if (auto heard = read_demo_heard(demo_folder_)) turn = *heard;
        }
        if (turn.is_string()) {
          replies.push_back({{"type", "conversation.item.input_audio_transcription.completed"},
                             {"item_id", item},
                             {"content_index", 0},
                             {"transcript", turn}});
        } else if (turn.is_object() && turn.contains("events") && turn["events"].is_array()) {
          // Scripted events go out as given and in order; send adds an event_id to those objects
          // that lack one.
          for (auto& e : turn["events"]) replies.push_back(e);
        }
      } else if (type == "response.create") {
        json output = json::array();
        // A scripted response is consumed even when it has no "output" list; the reply then
        // carries an empty one, as it does when the queue is empty.
        if (!responses_.empty()) {
          json scripted = std::move(responses_.front());
          responses_.pop_front();
          if (scripted.contains("output") && scripted["output"].is_array()) {
            output = scripted["output"];
          }
        }
        const std::string id = "resp_" + session->id + "_" + std::to_string(session->next_item++);
        replies.push_back(
            {{"type", "response.created"},
             {"response", {{"id", id}, {"status", "in_progress"}, {"output", json::array()}}}});
        // Follows the created event directly and under the same id, with the whole output at once
        // and no partial events in between.
        replies.push_back(
            {{"type", "response.done"},
             {"response", {{"id", id}, {"status", "completed"}, {"output", output}}}});
      } else if (type == "conversation.item.create") {
        json item = event.contains("item") ? event["item"] : json::object();
        replies.push_back({{"type", "conversation.item.created"}, {"item", item}});
      }
      // Others (response.cancel with nothing running, …) are taken silently.
    }
  }
  // Replies leave in the order they were built. send checks the session anew for each, so if it
  // closes midway the rest are dropped.
  for (auto& reply : replies) send(session, std::move(reply));
}

// Sends one event to the page, or drops it silently when the session is closed or its channel is
// not open. Must be called without mutex_ held.
void Realtime::send(const SessionPtr& session, json event) {
  std::shared_ptr<webrtc::Peer> peer;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (session->closed || !session->channel_open) return;
    if (event.is_object() && !event.contains("event_id")) {
      event["event_id"] = "event_" + session->id + "_" + std::to_string(session->next_event++);
    }
    if (event.is_object() && event.contains("type") && event["type"].is_string()) {
      session->sent.push_back(event["type"]);
    }
    // The shared pointer keeps the peer alive for the send below, even if the session is removed
    // once the lock is released.
    peer = session->peer;
  }
  // By default dump throws on invalid UTF-8, which a hand-edited demo file could contain; the
  // replace handler substitutes such bytes instead.
  peer->send(event.dump(-1, ' ', false, json::error_handler_t::replace));
}

// Runs periodically on the loop and ends sessions that have stalled. The peers are collected under
// mutex_ and closed after it is released.
void Realtime::close_idle() {
  std::vector<std::shared_ptr<webrtc::Peer>> idle;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto now = Clock::now();
    for (auto& s : sessions_) {
      if (s->closed) continue;
      const std::uint64_t bytes = s->peer->incoming_audio_bytes();
      // Audio reaches the peer without passing through on_message, so this comparison is what lets
      // a session that only streams sound count as active.
      if (bytes != s->audio_bytes_seen) {
        s->audio_bytes_seen = bytes;
        s->last_activity = now;
      }
      // An offer that never connects (a page that left, or one sent to hold a slot) lets go.
      const bool never_connected = !s->opened && now - s->created >= limits_.connect;
      // Two separate deadlines. With connect at 5000 ms and idle at 60000 ms, an offer whose
      // channel has not opened ends at the first pass after 5 seconds, while a connected session
      // ends after 60 seconds without events or new audio.
      if (never_connected || now - s->last_activity >= limits_.idle) {
        s->closed = true;
        s->channel_open = false;
        idle.push_back(s->peer);
      }
    }
  }
  for (auto& peer : idle) peer->close();
}

// An empty folder turns the demo file off, so a commit with no scripted turn then yields no
// transcript.
void Realtime::set_demo_folder(std::filesystem::path folder) {
  std::lock_guard<std::mutex> lock(mutex_);
  demo_folder_ = std::move(folder);
}

// Empties the sessions and scripts and restores the default limits. The demo folder and the id
// counter are kept, so a later session does not reuse an earlier id.
void Realtime::reset() {
  std::vector<SessionPtr> old;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Swapping moves the sessions out in one step under the lock, and old keeps them alive until
    // their peers have been closed below.
    old.swap(sessions_);
    transcripts_.clear();
    responses_.clear();
    limits_ = Limits{};
  }
  for (auto& s : old) s->peer->close();
}

// Serves the test routes below /__test/voz/. The path must start with that prefix, because it is
// cut off by length without being compared: "/__test/voz/script" leaves "script". An empty body
// counts as an empty object.
Response Realtime::test_control(const Request& req) {
  const std::string route = req.path.substr(std::string("/__test/voz/").size());
  json body = req.body.empty() ? json::object() : parse_body(req);
  if (route == "script") {
    std::lock_guard<std::mutex> lock(mutex_);
    // Clearing comes before adding, so one request with "clear" and new turns replaces the queue,
    // while one without it appends.
    if (body.value("clear", false)) {
      transcripts_.clear();
      responses_.clear();
    }
    if (body.contains("transcripts")) {
      if (!body["transcripts"].is_array()) throw Refusal("transcripts debe ser una lista.");
      for (auto& t : body["transcripts"]) {
        const bool events = t.is_object() && t.contains("events") && t["events"].is_array();
        if (!t.is_string() && !t.is_null() && !events) {
          throw Refusal("Cada transcripción es texto, null o {\"events\":[…]}.");
        }
        transcripts_.push_back(t);
      }
    }
    if (body.contains("responses")) {
      if (!body["responses"].is_array()) throw Refusal("responses debe ser una lista.");
      for (auto& r : body["responses"]) responses_.push_back(r);
    }
    return json_response({{"ok", true},
                          {"pendingTranscripts", transcripts_.size()},
                          {"pendingResponses", responses_.size()}});
  }
  if (route == "state") {
    std::lock_guard<std::mutex> lock(mutex_);
    json list = json::array();
    for (auto& s : sessions_) {
      list.push_back({{"id", s->id},
                      {"companyId", s->company_id},
                      {"user", s->user},
                      {"closed", s->closed},
                      {"channelOpen", s->channel_open},
                      {"label", s->label},
                      {"connectionState", s->connection_state},
                      {"iceConnectionState", s->ice_state},
                      {"audioBytes", s->peer->incoming_audio_bytes()},
                      {"events", json(s->received)},
                      {"sent", s->sent},
                      {"oversized", s->oversized},
                      {"malformed", s->malformed}});
    }
    return json_response({{"ok", true},
                          {"sessions", list},
                          {"pendingTranscripts", transcripts_.size()},
                          {"pendingResponses", responses_.size()}});
  }
  if (route == "send") {
    // {"event":{…}} or {"text":"…"}, optionally followed by "padding" spaces (still JSON).
    std::string text;
    if (body.contains("event")) {
      text = body["event"].dump(-1, ' ', false, json::error_handler_t::replace);
    } else {
      text = text_field(body, "text");
    }
    const auto padding = body.value("padding", std::size_t{0});
    // Padding is tested alone first so that the sum cannot overflow. With a 10-byte text, a
    // padding of 65526 gives exactly 65536 and passes; 65527 is refused.
    if (padding > kMaxPushedBytes || text.size() + padding > kMaxPushedBytes) {
      throw Refusal("El evento supera los 64 KiB que lleva el canal de datos.");
    }
    text.append(padding, ' ');
    std::vector<std::shared_ptr<webrtc::Peer>> peers;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (auto& s : sessions_) {
        if (!s->closed && s->channel_open) peers.push_back(s->peer);
      }
    }
    std::size_t sent = 0;
    // Counts the peers whose send reported success, so the number may be lower than that of the
    // open channels.
    for (auto& p : peers) sent += p->send(text) ? 1 : 0;
    return json_response({{"ok", true}, {"sent", sent}});
  }
  if (route == "close") {
    std::vector<std::shared_ptr<webrtc::Peer>> peers;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (auto& s : sessions_) {
        if (s->closed) continue;
        s->closed = true;
        s->channel_open = false;
        peers.push_back(s->peer);
      }
    }
    for (auto& p : peers) p->close();
    return json_response({{"ok", true}, {"closed", peers.size()}});
  }
  // Changes only the limits named in the body and returns all four. The time limits reach existing
  // sessions at the next close_idle pass; lower session caps affect new offers and close nothing
  // that is already open.
  if (route == "limits") {
    std::lock_guard<std::mutex> lock(mutex_);
    if (body.contains("idleMs"))
      limits_.idle = std::chrono::milliseconds(body["idleMs"].get<int>());
    if (body.contains("maxPeers")) limits_.max_peers = body["maxPeers"].get<std::size_t>();
    if (body.contains("maxPeersPerCompany")) {
      limits_.max_peers_per_company = body["maxPeersPerCompany"].get<std::size_t>();
    }
    if (body.contains("connectMs")) {
      limits_.connect = std::chrono::milliseconds(body["connectMs"].get<int>());
    }
    return json_response({{"ok", true},
                          {"idleMs", limits_.idle.count()},
                          {"connectMs", limits_.connect.count()},
                          {"maxPeers", limits_.max_peers},
                          {"maxPeersPerCompany", limits_.max_peers_per_company}});
  }
  return json_response({{"ok", false}, {"error", "Ruta de control de voz desconocida."}}, 404);
}

Response session_route(App& app, const Request& req) { return app.realtime().open_session(req); }

}  // namespace norvek::sandbox::realtime
