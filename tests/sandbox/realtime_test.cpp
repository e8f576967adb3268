// The sandbox's realtime speech session over real HTTP and a real WebRTC connection: a webrtcbin
// client of the test's own offers a microphone track and the channel "oai-events", as the page
// does, and checks what the sandbox's peer answers on it.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "sandbox_client.hpp"
#include "webrtc/main_loop_thread.hpp"
#include "webrtc/peer.hpp"

using nlohmann::json;
using sandbox_test::HttpRequest;
using sandbox_test::HttpResult;
using sandbox_test::RunningSandbox;
using namespace std::chrono_literals;

namespace {

constexpr const char* kSessionPath = "/api/norvek-pro/assistant/realtime/session";

std::string token(const RunningSandbox& sandbox, std::int64_t expires_in_ms = 600'000,
                  const std::string& kind = "access") {
  json answer = sandbox.control("auth/token", {{"kind", kind}, {"expiresInMs", expires_in_ms}});
  return answer.at("token").get<std::string>();
}

HttpResult post_offer(const RunningSandbox& sandbox, const std::string& sdp,
                      const std::string& authorization,
                      const std::string& content_type = "application/sdp") {
  HttpRequest request;
  request.target = kSessionPath;
  request.body = sdp;
  request.headers = {{"Content-Type", content_type}};
  if (!authorization.empty()) request.headers.emplace_back("Authorization", authorization);
  return sandbox_test::send(sandbox.port(), request);
}

// The page's side: a webrtcbin offerer with a tone for a microphone, collecting what arrives.
class Client {
 public:
  Client() {
    norvek::webrtc::PeerEvents events;
    events.channel_open = [this](const std::string&) { push({{"type", "(open)"}}); };
    events.channel_close = [this] { push({{"type", "(close)"}}); };
    events.channel_message = [this](const std::string& text) {
      push(json::parse(text, nullptr, false));
    };
    norvek::webrtc::PeerOptions options;
    options.microphone = "audiotestsrc is-live=true wave=sine";
    options.max_send_bytes = 1024 * 1024;
    // Host candidates on other interfaces (libnice's own choice) do not reach a loopback peer.
    options.loopback_only = true;
    std::string why;
    peer_ = norvek::webrtc::Peer::create(loop_.context(), options, std::move(events), &why);
    // Thrown, so the test fails here instead of using no peer.
    if (!peer_) throw std::runtime_error("no client peer: " + why);
  }
  ~Client() {
    if (peer_) peer_->close();
  }

  // The offer as the page posts it: created and set locally, before any candidate.
  std::string offer() {
    EXPECT_TRUE(peer_->create_data_channel("oai-events"));
    auto offer = peer_->create_offer().get();
    EXPECT_TRUE(offer.ok) << offer.error;
    auto set = peer_->set_local_description("offer", offer.sdp).get();
    EXPECT_TRUE(set.ok) << set.error;
    return offer.sdp;
  }

  // Offers to the sandbox and waits for the channel to open.
  void connect(const RunningSandbox& sandbox, const std::string& access_token) {
    HttpResult answer = post_offer(sandbox, offer(), "Bearer " + access_token);
    ASSERT_EQ(answer.status, 201) << answer.body;
    ASSERT_EQ(answer.content_type, "application/sdp");
    auto set = peer_->set_remote_description("answer", answer.body).get();
    ASSERT_TRUE(set.ok) << set.error;
    ASSERT_TRUE(next("(open)")) << "the channel did not open";
    // Our end opens when it sends the channel's opening; the sandbox's, when that arrives.
    ASSERT_TRUE(next("session.created")) << "the sandbox did not greet the channel";
  }

  void send(const json& event) { ASSERT_TRUE(peer_->send(event.dump())); }
  void send_text(const std::string& text) { ASSERT_TRUE(peer_->send(text)); }
  norvek::webrtc::Peer& peer() { return *peer_; }

  // The next event of that type (earlier ones of other types are passed over).
  std::optional<json> next(const std::string& type, std::chrono::milliseconds wait = 8s) {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
      while (!events_.empty()) {
        json e = std::move(events_.front());
        events_.pop_front();
        if (e.is_object() && e.value("type", "") == type) return e;
      }
      if (arrived_.wait_until(lock, until) == std::cv_status::timeout && events_.empty()) {
        return std::nullopt;
      }
    }
  }

 private:
  void push(json event) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(std::move(event));
    arrived_.notify_all();
  }

  norvek::webrtc::MainLoopThread loop_;
  std::shared_ptr<norvek::webrtc::Peer> peer_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<json> events_;
};

json sessions(const RunningSandbox& sandbox) { return sandbox.control("voz/state").at("sessions"); }

TEST(RealtimeSession, RefusesMissingExpiredAndForeignTokensBeforeAnyPeer) {
  RunningSandbox sandbox;
  Client client;
  const std::string offer = client.offer();
  struct Case {
    const char* name;
    std::string authorization;
  };
  const std::vector<Case> cases = {
      {"no header", ""},
      {"not bearer", "Basic " + token(sandbox)},
      {"garbage", "Bearer abc.def.ghi"},
      {"expired", "Bearer " + token(sandbox, -5000)},
      {"portal token instead of access", "Bearer " + token(sandbox, 600'000, "portal")},
  };
  for (const auto& c : cases) {
    HttpResult r = post_offer(sandbox, offer, c.authorization);
    EXPECT_EQ(r.status, 401) << c.name;
    json body = json::parse(r.body, nullptr, false);
    EXPECT_EQ(body.value("ok", true), false) << c.name;
    EXPECT_TRUE(body["error"]["message"].is_string()) << c.name;
  }
  EXPECT_TRUE(sessions(sandbox).empty());
}

TEST(RealtimeSession, RefusesWhatIsNotAnOfferWithAChannel) {
  RunningSandbox sandbox;
  const std::string bearer = "Bearer " + token(sandbox);
  Client client;
  const std::string offer = client.offer();
  std::string no_channel = offer.substr(0, offer.find("m=application"));
  EXPECT_EQ(post_offer(sandbox, offer, bearer, "text/plain").status, 415);
  EXPECT_EQ(post_offer(sandbox, "hola", bearer).status, 400);
  EXPECT_EQ(post_offer(sandbox, no_channel, bearer).status, 400);
  EXPECT_EQ(post_offer(sandbox, "v=0\r\nm=application" + std::string(70'000, 'x'), bearer).status,
            413);
}

TEST(RealtimeSession, AnswersWithLoopbackCandidatesAndSpeaksTheScriptedTurns) {
  RunningSandbox sandbox;
  sandbox.control("voz/script", {{"transcripts", {"agrega dos panes en boleta", nullptr}},
                                 {"responses",
                                  {{{"output",
                                     {{{"type", "function_call"},
                                       {"name", "obtener_contexto_pos"},
                                       {"call_id", "call_1"},
                                       {"arguments", "{}"}}}}}}}});
  Client client;
  HttpResult answer = post_offer(sandbox, client.offer(), "Bearer " + token(sandbox));
  ASSERT_EQ(answer.status, 201) << answer.body;
  // Every candidate of the answer is on loopback, and there is at least one.
  std::size_t candidates = 0;
  for (std::size_t at = answer.body.find("a=candidate:"); at != std::string::npos;
       at = answer.body.find("a=candidate:", at + 1)) {
    ++candidates;
    std::string line = answer.body.substr(at, answer.body.find('\r', at) - at);
    EXPECT_NE(line.find(" 127.0.0.1 "), std::string::npos) << line;
  }
  EXPECT_GT(candidates, 0u);
  ASSERT_TRUE(client.peer().set_remote_description("answer", answer.body).get().ok);
  ASSERT_TRUE(client.next("(open)"));

  auto created = client.next("session.created");
  ASSERT_TRUE(created);
  EXPECT_EQ((*created)["session"]["model"], "gpt-realtime-2.1");
  client.send({{"type", "session.update"},
               {"session", {{"type", "realtime"}, {"instructions", "IDENTIDAD: prueba"}}}});
  auto updated = client.next("session.updated");
  ASSERT_TRUE(updated);
  EXPECT_EQ((*updated)["session"]["instructions"], "IDENTIDAD: prueba");

  // A hold: clear, audio while held, commit → the scripted transcript.
  client.send({{"type", "input_audio_buffer.clear"}});
  ASSERT_TRUE(client.next("input_audio_buffer.cleared"));
  client.peer().set_microphone_enabled(true);
  const auto until = std::chrono::steady_clock::now() + 8s;
  while (sessions(sandbox)[0]["audioBytes"].get<std::uint64_t>() < 2000 &&
         std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(50ms);
  }
  client.peer().set_microphone_enabled(false);
  client.send({{"type", "input_audio_buffer.commit"}});
  auto committed = client.next("input_audio_buffer.committed");
  auto heard = client.next("conversation.item.input_audio_transcription.completed");
  ASSERT_TRUE(committed && heard);
  EXPECT_EQ((*heard)["transcript"], "agrega dos panes en boleta");
  EXPECT_EQ((*heard)["item_id"], (*committed)["item_id"]);

  // The next turn is scripted silent: committed, and no transcript.
  client.send({{"type", "input_audio_buffer.commit"}});
  ASSERT_TRUE(client.next("input_audio_buffer.committed"));
  EXPECT_FALSE(client.next("conversation.item.input_audio_transcription.completed", 700ms));

  // A tool result and response.create → the scripted response with its function call.
  client.send({{"type", "conversation.item.create"},
               {"item", {{"type", "function_call_output"}, {"call_id", "x"}, {"output", "{}"}}}});
  client.send({{"type", "response.create"}});
  auto done = client.next("response.done");
  ASSERT_TRUE(done);
  EXPECT_EQ((*done)["response"]["output"][0]["name"], "obtener_contexto_pos");

  json state = sessions(sandbox)[0];
  EXPECT_GE(state["audioBytes"].get<std::uint64_t>(), 2000u);
  EXPECT_TRUE(state["channelOpen"].get<bool>());
  EXPECT_EQ(state["label"], "oai-events");
  std::vector<std::string> types;
  for (auto& e : state["events"]) types.push_back(e["type"]);
  EXPECT_EQ(types,
            (std::vector<std::string>{"session.update", "input_audio_buffer.clear",
                                      "input_audio_buffer.commit", "input_audio_buffer.commit",
                                      "conversation.item.create", "response.create"}));
}

TEST(RealtimeSession, AnswersBadEventsWithErrorsAndStaysOpen) {
  RunningSandbox sandbox;
  Client client;
  client.connect(sandbox, token(sandbox));
  const std::vector<std::string> bad_events = {
      "no es json", "[1,2]", "{\"sin\":\"tipo\"}",
      std::string("{\"type\":\"x\"}") + std::string(50 * 1024, ' ')};
  for (const std::string& bad : bad_events) {
    client.send_text(bad);
    auto error = client.next("error");
    ASSERT_TRUE(error) << bad.substr(0, 20);
    EXPECT_TRUE((*error)["error"]["message"].is_string());
  }
  client.send({{"type", "input_audio_buffer.clear"}});
  EXPECT_TRUE(client.next("input_audio_buffer.cleared"));
  json state = sessions(sandbox)[0];
  EXPECT_EQ(state["malformed"], 3);
  EXPECT_EQ(state["oversized"], 1);
}

TEST(RealtimeSession, PushedEventsReachTheClientAndClosingEndsTheChannel) {
  RunningSandbox sandbox;
  Client client;
  client.connect(sandbox, token(sandbox));
  json pushed = {{"type", "conversation.item.input_audio_transcription.completed"},
                 {"item_id", "x1"},
                 {"transcript", "<img src=x onerror=alert(1)>"}};
  EXPECT_EQ(sandbox.control("voz/send", {{"event", pushed}})["sent"], 1);
  auto got = client.next("conversation.item.input_audio_transcription.completed");
  ASSERT_TRUE(got);
  EXPECT_EQ((*got)["transcript"], "<img src=x onerror=alert(1)>");
  // The channel carries 64 KiB: a longer push is refused instead of silently lost.
  EXPECT_EQ(sandbox.control("voz/send", {{"event", pushed}, {"padding", 65 * 1024}})["ok"], false);

  EXPECT_EQ(sandbox.control("voz/close")["closed"], 1);
  EXPECT_TRUE(client.next("(close)"));
  EXPECT_TRUE(sessions(sandbox)[0]["closed"].get<bool>());
}

TEST(RealtimeSession, LimitsPeersAndClosesIdleOnes) {
  RunningSandbox sandbox;
  sandbox.control("voz/limits", {{"maxPeers", 1}, {"idleMs", 1500}});
  const std::string access = token(sandbox);
  Client first;
  first.connect(sandbox, access);
  Client second;
  EXPECT_EQ(post_offer(sandbox, second.offer(), "Bearer " + access).status, 429);
  // Silent for the idle time: the sandbox closes it, and a new peer fits again.
  EXPECT_TRUE(first.next("(close)", 6s));
  Client third;
  third.connect(sandbox, access);
}

// Offers that never connect, all under one company's token: they hold that company's slots only,
// and each lets its slot go once it has not connected in time.
TEST(RealtimeSession, TheCapIsPerCompanyAndAnOfferThatNeverConnectsLetsGo) {
  RunningSandbox sandbox;
  sandbox.control("voz/limits", {{"maxPeersPerCompany", 2}, {"connectMs", 1500}});
  const std::string mine = token(sandbox);
  const std::string theirs =
      sandbox
          .control("auth/token", {{"kind", "access"}, {"expiresInMs", 600'000}, {"companyId", 2}})
          .at("token")
          .get<std::string>();
  // Answered, but the answers are never applied: nothing connects.
  Client held_a, held_b, held_c;
  ASSERT_EQ(post_offer(sandbox, held_a.offer(), "Bearer " + mine).status, 201);
  ASSERT_EQ(post_offer(sandbox, held_b.offer(), "Bearer " + mine).status, 201);
  auto refused = post_offer(sandbox, held_c.offer(), "Bearer " + mine);
  EXPECT_EQ(refused.status, 429);
  EXPECT_NE(refused.body.find("TOO_MANY_SESSIONS"), std::string::npos);
  // Another company's assistant still connects.
  Client other;
  other.connect(sandbox, theirs);
  // The unconnected offers let go within the connect time; a connected peer is kept.
  const auto until = std::chrono::steady_clock::now() + 8s;
  std::size_t live = 99;
  while (std::chrono::steady_clock::now() < until) {
    live = 0;
    for (const auto& s : sessions(sandbox)) live += s.value("closed", false) ? 0 : 1;
    if (live == 1) break;
    std::this_thread::sleep_for(200ms);
  }
  EXPECT_EQ(live, 1u) << sessions(sandbox).dump();
  Client again;
  again.connect(sandbox, mine);
  other.send({{"type", "session.update"}, {"session", {{"instructions", "hola"}}}});
  EXPECT_TRUE(other.next("session.updated")) << "the connected peer stays open";
}

}  // namespace
