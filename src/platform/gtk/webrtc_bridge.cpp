/*
 * Gives web pages WebRTC connections that live in this process, keyed by view and id. Requests
 * arrive from the relay in on_message(), and handle() answers them at once or hands slow work to a
 * worker thread through open() and on_peer(). Results return to the window's thread, where a
 * numbered ticket finds the waiting reply. Peer events take the same way back into a queue for
 * each connection, which the page empties with repeated Wait requests. The maps are touched on the
 * window's thread only, so they need no lock.
 */
#include "platform/gtk/webrtc_bridge.hpp"

#include <chrono>
#include <future>
#include <thread>
#include <type_traits>
#include <utility>

#include "common/glib_ptr.hpp"
#include "platform/gtk/page_bridge.hpp"
#include "webrtc/main_loop_thread.hpp"
#include "webrtc/peer.hpp"

// The page's script and the relay, embedded by webrtc_bridge_js.S.
extern "C" const char norvek_webrtc_bridge_js[];
extern "C" const char norvek_webrtc_relay_js[];

namespace norvek::platform {

namespace {

// The relay's script world: page scripts and frames have no way into it.
constexpr const char* kRelayWorld = "norvek-webrtc";
constexpr const char* kViewKey = "norvek-webrtc-view";
// webrtcbin answers a description step in milliseconds; a stuck pipeline is given this long.
constexpr auto kStepTime = std::chrono::seconds(10);
// The offer is sent whole (no trickling), so the local description waits for its candidates:
// until webrtcbin says gathering is over, or no new one has come for a while.
constexpr auto kGatheringTime = std::chrono::milliseconds(2000);
constexpr auto kGatheringQuiet = std::chrono::milliseconds(150);

std::string fail(const char* name, std::string message) {
  return rtc::failure_answer({name, std::move(message)});
}

// The outcome of one of the peer's asynchronous steps, or a failure after kStepTime.
webrtc::SdpOutcome outcome_of(std::future<webrtc::SdpOutcome> future) {
  // The limit covers this one step and is counted from this call. get() is reached only when the
  // result is ready, so it does not block any further.
  if (future.wait_for(kStepTime) != std::future_status::ready) {
    return {false, "", "WebRTC no respondió a tiempo."};
  }
  return future.get();
}

// Counts the candidate lines in a description; gathered_description() compares successive counts
// to see whether new ones are still coming.
std::size_t candidate_count(const std::string& sdp) {
  std::size_t count = 0;
  for (std::size_t at = sdp.find("a=candidate:"); at != std::string::npos;
       at = sdp.find("a=candidate:", at + 1)) {
    ++count;
  }
  return count;
}

// The local description once its candidates are in (see kGatheringTime).
std::string gathered_description(webrtc::Peer& peer) {
  using Clock = std::chrono::steady_clock;
  // This limit holds even if candidates keep coming or none ever does; the description is then
  // returned as it stands.
  const auto deadline = Clock::now() + kGatheringTime;
  std::string sdp = peer.local_description();
  std::size_t count = candidate_count(sdp);
  auto changed = Clock::now();
  while (Clock::now() < deadline && sdp.find("a=end-of-candidates") == std::string::npos) {
    // The quiet time counts only after a first candidate. If the last one is seen at 40 ms, the
    // loop ends at about 190 ms; if none comes, it runs on to 2000 ms.
    if (count > 0 && Clock::now() - changed >= kGatheringQuiet) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    sdp = peer.local_description();
    if (const std::size_t now = candidate_count(sdp); now != count) {
      count = now;
      changed = Clock::now();
    }
  }
  return sdp;
}

}  // namespace

// The pending answer to one page call; answers "AbortError" if dropped unanswered. Used on the
// window's thread only.
class RtcReply : public BridgeReply {
 public:
  RtcReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : BridgeReply(reply, context, fail("AbortError", "La conexión se cerró.")) {}
};

WebrtcBridge::WebrtcBridge(std::string page_origin, std::string microphone, bool loopback_only)
    : page_origin_(std::move(page_origin)),
      microphone_(std::move(microphone)),
      loopback_only_(loopback_only) {}

// The shared pointer is cleared first, so that results and events still on their way find no
// bridge. The worker goes last because close() posts to it, and would start a new one if it were
// already gone.
WebrtcBridge::~WebrtcBridge() {
  *self_ = nullptr;
  while (!connections_.empty()) close(connections_.begin()->first);
  // Dropping these replies answers the calls still open with "AbortError", through RtcReply.
  pending_.clear();
  worker_.reset();  // runs the closings posted above, then ends
}

// The thread starts with the first work posted, so a bridge that never opens a connection never
// has one.
webrtc::MainLoopThread& WebrtcBridge::worker() {
  if (!worker_) worker_ = std::make_unique<webrtc::MainLoopThread>();
  return *worker_;
}

void WebrtcBridge::attach(WebKitWebView* view) {
  install_bridge(
      view,
      {norvek_webrtc_bridge_js, norvek_webrtc_relay_js, kRelayWorld, "norvekWebrtc", kViewKey},
      G_CALLBACK(on_message), this);
}

// Keys sort by view and then by id, so the connections of one view lie side by side and the loop
// can stop at the first foreign key.
void WebrtcBridge::close_connections_of(WebKitWebView* view) {
  for (auto it = connections_.lower_bound({view, 0});
       it != connections_.end() && it->first.first == view;) {
    // The iterator moves on and the key is copied before close() erases the entry they came from.
    const Key key = (it++)->first;
    close(key);
  }
}

gboolean WebrtcBridge::on_message(WebKitUserContentManager* manager, JSCValue* message,
                                  WebKitScriptMessageReply* reply, gpointer self) {
  auto* bridge = static_cast<WebrtcBridge*>(self);
  auto answer = std::make_shared<RtcReply>(reply, jsc_value_get_context(message));
  // The relay names the origin of the document it runs in, which the page cannot change.
  const RelayedRequest relayed = read_relayed_request(manager, message, kViewKey);
  rtc::Request request = rtc::parse_request(relayed.request, relayed.origin, relayed.window_address,
                                            bridge->page_origin_);
  bridge->handle(relayed.view, std::move(request), answer);
  // TRUE tells WebKit that the message is taken; the answer may follow later through the reply
  // held by RtcReply.
  return TRUE;
}

// The order of the cases matters. Failures and Open name no existing connection, Close and Wait
// have an answer even for an unknown one, and what remains needs a finished peer.
void WebrtcBridge::handle(WebKitWebView* view, rtc::Request request, const Reply& reply) {
  if (const auto* failure = std::get_if<rtc::Failure>(&request)) {
    reply->send(rtc::failure_answer(*failure));
    return;
  }
  if (const auto* open_request = std::get_if<rtc::Open>(&request)) {
    open(view, open_request->microphone, reply);
    return;
  }
  // Failure and Open have returned above, so their 0 is never used; the branch is there because
  // the visitor must compile for every alternative.
  const int id = std::visit(
      [](const auto& r) {
        if constexpr (std::is_same_v<std::decay_t<decltype(r)>, rtc::Failure> ||
                      std::is_same_v<std::decay_t<decltype(r)>, rtc::Open>) {
          return 0;
        } else {
          return r.id;
        }
      },
      request);
  // The asking view is part of the key, so an id handed to one view finds nothing when another
  // view sends it.
  const Key key{view, id};
  const auto it = connections_.find(key);
  if (std::holds_alternative<rtc::Close>(request)) {
    // An unknown or already closed id is answered as done too, so closing twice is no error.
    if (it != connections_.end()) close(key);
    reply->send(rtc::done_answer());
    return;
  }
  if (std::holds_alternative<rtc::Wait>(request)) {
    if (it == connections_.end()) {
      // The answer is built with true, as in close(), so a page that asks after the closing is not
      // left waiting.
      reply->send(rtc::EventQueue().take_answer(true));
    } else if (!it->second.events.empty()) {
      reply->send(it->second.events.take_answer(false));
    } else {
      // One wait at a time: an older one is answered empty.
      if (it->second.waiting) it->second.waiting->send(rtc::EventQueue().take_answer(false));
      // Kept until event() or close() answers it.
      it->second.waiting = reply;
    }
    return;
  }
  // The entry exists before its peer does, so a call that comes while open() is still building
  // gets this answer as well.
  if (it == connections_.end() || !it->second.peer) {
    reply->send(fail("InvalidStateError", "La conexión está cerrada."));
    return;
  }
  if (const auto* mic = std::get_if<rtc::Microphone>(&request)) {
    // Called directly on the window's thread, without a turn on the worker as the steps below
    // take.
    it->second.peer->set_microphone_enabled(mic->enabled);
    reply->send(rtc::done_answer());
  } else if (auto* channel = std::get_if<rtc::CreateChannel>(&request)) {
    on_peer(key, reply, [label = std::move(channel->label)](webrtc::Peer& peer) {
      return peer.create_data_channel(label)
                 ? rtc::done_answer()
                 : fail("OperationError", "No se pudo crear el canal de datos.");
    });
  } else if (std::holds_alternative<rtc::CreateOffer>(request)) {
    // outcome_of() blocks, which is why this runs on the worker and not in the window's thread.
    on_peer(key, reply, [](webrtc::Peer& peer) {
      const webrtc::SdpOutcome offer = outcome_of(peer.create_offer());
      return offer.ok ? rtc::sdp_answer("offer", offer.sdp) : fail("OperationError", offer.error);
    });
  } else if (auto* description = std::get_if<rtc::SetDescription>(&request)) {
    on_peer(key, reply, [d = std::move(*description)](webrtc::Peer& peer) {
      if (d.local) {
        // A local description is answered with the peer's own text, candidates included, rather
        // than the text the page sent; a remote one is echoed as it came.
        const webrtc::SdpOutcome set = outcome_of(peer.set_local_description(d.type, d.sdp));
        if (!set.ok) return fail("OperationError", set.error);
        return rtc::sdp_answer(d.type, gathered_description(peer));
      }
      const webrtc::SdpOutcome set = outcome_of(peer.set_remote_description(d.type, d.sdp));
      return set.ok ? rtc::sdp_answer(d.type, d.sdp) : fail("OperationError", set.error);
    });
  } else if (auto* send = std::get_if<rtc::Send>(&request)) {
    on_peer(key, reply, [text = std::move(send->text)](webrtc::Peer& peer) {
      return peer.send(text) ? rtc::done_answer()
                             : fail("InvalidStateError", "El canal de datos no está abierto.");
    });
  }
}

// Reserves the connection and returns while the worker builds the peer. The page's call is
// answered when the result comes back to the window's thread.
void WebrtcBridge::open(WebKitWebView* view, bool microphone, const Reply& reply) {
  std::size_t open_here = 0;
  for (auto it = connections_.lower_bound({view, 0});
       it != connections_.end() && it->first.first == view; ++it) {
    ++open_here;
  }
  // Connections still being built count too, as their entries are made before the work is posted.
  if (open_here >= rtc::kMaxConnectionsPerView) {
    reply->send(fail("OperationError", "Hay demasiadas conexiones WebRTC abiertas."));
    return;
  }
  const Key key{view, next_id_++};
  // The empty entry lets events, waits and a close find the connection before its peer is ready.
  connections_[key];
  const int ticket = next_ticket_++;
  // Only the ticket number travels to the worker. The reply stays here, so it is never sent or
  // released on the wrong thread.
  pending_[ticket] = reply;

  std::weak_ptr<WebrtcBridge*> weak = self_;
  // Delivered on the window's thread; a connection closed meanwhile drops them.
  auto forward = [weak, key](const char* type) {
    // Storing the bare pointer is enough for the type, since forward() is only given string
    // literals.
    return [weak, key, type](const std::string& value) {
      const auto bridge = weak.lock();
      if (bridge && *bridge) (*bridge)->event(key, {type, value});
    };
  };
  webrtc::PeerEvents events;
  events.connection_state = forward("connectionstatechange");
  events.ice_connection_state = forward("iceconnectionstatechange");
  events.channel_open = forward("open");
  events.channel_message = forward("message");
  events.error = forward("warning");
  events.channel_oversized = [warn = forward("warning")](std::size_t bytes) {
    warn("Se descartó un mensaje de " + std::to_string(bytes) +
         " bytes: el canal lleva hasta 64 KiB.");
  };
  events.channel_close = [close_event = forward("close")] { close_event(""); };
  events.remote_audio = [track = forward("track")] { track(""); };
  webrtc::PeerOptions options;
  if (microphone) options.microphone = microphone_;
  // The other end's audio is taken and counted, not played: the pages keep it muted and speak
  // with their own voice.
  options.incoming = webrtc::IncomingAudio::kCount;
  options.loopback_only = loopback_only_;
  options.max_message_bytes = rtc::kMaxChannelMessageBytes;
  options.max_send_bytes = rtc::kMaxChannelMessageBytes;

  worker().post([weak, key, ticket, options = std::move(options),
                 events = std::move(events)]() mutable {
    // Loading GStreamer and its plug-ins and starting the pipeline happen here, off the window.
    std::string why;
    std::shared_ptr<webrtc::Peer> peer =
        webrtc::Peer::create(g_main_context_default(), std::move(options), std::move(events), &why);
    webrtc::post_to(g_main_context_default(), [weak, key, ticket, peer, why]() mutable {
      const auto bridge = weak.lock();
      WebrtcBridge* self = bridge ? *bridge : nullptr;
      if (!self) return;
      const auto it = self->connections_.find(key);
      // Erasing the entry frees its place under the limit for each view. It may already be gone if
      // the page closed it meanwhile.
      if (!peer) {
        if (it != self->connections_.end()) self->connections_.erase(it);
        self->answer_later(
            ticket, fail("NotSupportedError", why.empty() ? "WebRTC no está disponible." : why));
        return;
      }
      // close() had no peer to shut down when it removed the entry, so the new one must be closed
      // here, again on the worker because that can block.
      if (it == self->connections_.end()) {
        // Closed while it was being built.
        self->worker().post([peer = std::move(peer)] { peer->close(); });
        self->answer_later(ticket, fail("InvalidStateError", "La conexión está cerrada."));
        return;
      }
      // The peer is stored before the page learns the id, so its first call finds it.
      it->second.peer = std::move(peer);
      self->answer_later(ticket, rtc::opened_answer(key.second));
    });
  });
}

// Runs one step on the worker and sends its answer back by ticket. The connection must exist and
// have its peer, which handle() checks first: at() throws on an unknown key, and the work
// dereferences the peer.
void WebrtcBridge::on_peer(const Key& key, const Reply& reply,
                           std::function<std::string(webrtc::Peer&)> work) {
  const int ticket = next_ticket_++;
  pending_[ticket] = reply;
  std::weak_ptr<WebrtcBridge*> weak = self_;
  // The copied pointer keeps the peer alive if close() erases the connection before the work has
  // run.
  worker().post([weak, ticket, peer = connections_.at(key).peer, work = std::move(work)] {
    std::string answer = work(*peer);
    webrtc::post_to(g_main_context_default(), [weak, ticket, answer = std::move(answer)]() mutable {
      const auto bridge = weak.lock();
      if (bridge && *bridge) (*bridge)->answer_later(ticket, std::move(answer));
    });
  });
}

// Each ticket is answered at most once; one that is no longer pending is ignored.
void WebrtcBridge::answer_later(int ticket, std::string answer) {
  const auto it = pending_.find(ticket);
  if (it == pending_.end()) return;
  Reply reply = std::move(it->second);
  pending_.erase(it);
  reply->send(answer);
}

// Events pass through the queue even when a wait is open, which keeps their order. With a wait
// open, "open" goes out at once; a "message" that comes before the next Wait stays queued and
// answers that one.
void WebrtcBridge::event(const Key& key, rtc::Event event) {
  const auto it = connections_.find(key);
  if (it == connections_.end()) return;
  Connection& connection = it->second;
  connection.events.push(std::move(event));
  if (connection.waiting) {
    // Moving the reply out leaves the slot empty, so the next event is queued and not sent to a
    // reply already used.
    Reply waiting = std::move(connection.waiting);
    waiting->send(connection.events.take_answer(false));
  }
}

void WebrtcBridge::close(const Key& key) {
  const auto it = connections_.find(key);
  if (it == connections_.end()) return;
  // The entry leaves the map before anything is answered, so later requests see the connection as
  // closed. An open wait gets its last answer here. If the peer is still being built, open()
  // closes it on arrival.
  Connection connection = std::move(it->second);
  connections_.erase(it);
  if (connection.waiting) connection.waiting->send(connection.events.take_answer(true));
  // Closing waits for the channel's goodbye and the pipeline's end: never on this thread.
  if (connection.peer) worker().post([peer = std::move(connection.peer)] { peer->close(); });
}

}  // namespace norvek::platform
