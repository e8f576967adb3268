/*
 * Runs one WebRTC connection as a GStreamer pipeline built around webrtcbin, for either the
 * offering or the answering side. create() checks the installed elements, then build() assembles
 * the pipeline, attaches the signal handlers and starts it. SDP operations emit a webrtcbin signal
 * with a promise, whose reply fills a std::future. Signal handlers may run on GStreamer's threads,
 * so they pass application events through deliver() to the events context. mutex_ guards the
 * channel, the waiting answer and the first-audio flag, while atomics carry the open and closed
 * states. close() ends it all once, and the destructor calls it too.
 */
#include "webrtc/peer.hpp"

#include <agent.h>
#include <gst/sdp/sdp.h>

#include <chrono>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "webrtc/main_loop_thread.hpp"

namespace norvek::webrtc {
namespace {

using Weak = std::weak_ptr<Peer>;

// A promise result given once: later failures of a chain that already answered are dropped.
struct Outcome {
  std::promise<SdpOutcome> promise;
  std::atomic<bool> given{false};
  void give(SdpOutcome outcome) {
    // A second set_value would throw std::future_error. The exchange lets only the first caller
    // through, so error paths, close() and the gathering callback can all answer without knowing
    // of each other.
    if (!given.exchange(true)) promise.set_value(std::move(outcome));
  }
  void fail(const std::string& why) { give({false, "", why}); }
};
using OutcomePtr = std::shared_ptr<Outcome>;

using SdpPtr = glib::Owned<GstWebRTCSessionDescription, gst_webrtc_session_description_free>;
using SdpMessagePtr = glib::Owned<GstSDPMessage, gst_sdp_message_free>;
using PromisePtr = glib::Owned<GstPromise, gst_promise_unref>;

// One reply of webrtcbin, handed to `done` with the reply (nullptr when there is none).
using Reply = std::function<void(const GstStructure* reply, const std::string& error)>;

// GStreamer calls this once the promise has left its pending state, so gst_promise_wait returns
// the result at once instead of blocking. Interrupted and expired promises both reach `done` with
// a null reply and an error text.
void reply_arrived(GstPromise* promise, gpointer data) {
  const Reply& done = *static_cast<Reply*>(data);
  if (gst_promise_wait(promise) != GST_PROMISE_RESULT_REPLIED) {
    done(nullptr, "La operación de WebRTC fue interrumpida.");
    return;
  }
  // The reply stays the promise's property: `done` may read it during the call but must not keep
  // or free it.
  const GstStructure* reply = gst_promise_get_reply(promise);
  GError* raw = nullptr;
  if (reply && gst_structure_has_field(reply, "error")) {
    // gst_structure_get hands back a copy of the error, which ErrorPtr then frees.
    gst_structure_get(reply, "error", G_TYPE_ERROR, &raw, nullptr);
  }
  glib::ErrorPtr error(raw);
  done(reply, error ? std::string(error->message ? error->message : "error") : std::string());
}

// The temporary unique_ptr takes the Reply back and destroys it at the end of the statement.
// GStreamer runs this when it no longer needs the callback's data.
void delete_reply(gpointer data) { std::unique_ptr<Reply>(static_cast<Reply*>(data)); }

// The Reply moves to the heap and belongs to the promise from here on, with delete_reply as its
// release. The returned pointer holds only the caller's reference, which can go as soon as the
// signal has been emitted.
PromisePtr promise_for(Reply done) {
  return PromisePtr(gst_promise_new_with_change_func(
      reply_arrived, std::make_unique<Reply>(std::move(done)).release(), delete_reply));
}

// Other types, "rollback" among them, give nullopt, which set_description() reports as an invalid
// description.
std::optional<GstWebRTCSDPType> sdp_type(const std::string& type) {
  if (type == "offer") return GST_WEBRTC_SDP_TYPE_OFFER;
  if (type == "answer") return GST_WEBRTC_SDP_TYPE_ANSWER;
  if (type == "pranswer") return GST_WEBRTC_SDP_TYPE_PRANSWER;
  return std::nullopt;
}

// A description of the text, or nullptr when it is not SDP with at least one media section.
SdpPtr parse_description(GstWebRTCSDPType type, const std::string& text) {
  // rfind with position 0 is a prefix test, so empty text or anything else that does not start
  // with v=0 is refused before the parser sees it.
  if (text.rfind("v=0", 0) != 0) return nullptr;
  GstSDPMessage* raw = nullptr;
  const bool parsed = gst_sdp_message_new_from_text(text.c_str(), &raw) == GST_SDP_OK;
  // Owned before the checks, so a message that was allocated but then refused is still freed on
  // return.
  SdpMessagePtr message(raw);
  if (!parsed || !message || gst_sdp_message_medias_len(message.get()) == 0) return nullptr;
  // The description takes the message over.
  return SdpPtr(gst_webrtc_session_description_new(type, message.release()));
}

// A missing description becomes "", so local_description() can be asked for before one has been
// set.
std::string sdp_text(const GstWebRTCSessionDescription* description) {
  if (!description || !description->sdp) return "";
  const glib::CharPtr text(gst_sdp_message_as_text(description->sdp));
  return text ? text.get() : "";
}

// The names are the strings promised by PeerEvents::connection_state. With no default case, a
// compiler that checks enum switches can point out a newly added state; at run time a value
// outside the list falls through to "new".
const char* connection_state_name(GstWebRTCPeerConnectionState s) {
  switch (s) {
    case GST_WEBRTC_PEER_CONNECTION_STATE_NEW:
      return "new";
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTING:
      return "connecting";
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED:
      return "connected";
    case GST_WEBRTC_PEER_CONNECTION_STATE_DISCONNECTED:
      return "disconnected";
    case GST_WEBRTC_PEER_CONNECTION_STATE_FAILED:
      return "failed";
    case GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED:
      return "closed";
  }
  return "new";
}

// Same scheme as connection_state_name(), with the two states only ICE has: "checking" and
// "completed".
const char* ice_state_name(GstWebRTCICEConnectionState s) {
  switch (s) {
    case GST_WEBRTC_ICE_CONNECTION_STATE_NEW:
      return "new";
    case GST_WEBRTC_ICE_CONNECTION_STATE_CHECKING:
      return "checking";
    case GST_WEBRTC_ICE_CONNECTION_STATE_CONNECTED:
      return "connected";
    case GST_WEBRTC_ICE_CONNECTION_STATE_COMPLETED:
      return "completed";
    case GST_WEBRTC_ICE_CONNECTION_STATE_FAILED:
      return "failed";
    case GST_WEBRTC_ICE_CONNECTION_STATE_DISCONNECTED:
      return "disconnected";
    case GST_WEBRTC_ICE_CONNECTION_STATE_CLOSED:
      return "closed";
  }
  return "new";
}

// GClosureNotify form of the release, for signal handlers. delete_weak_plain does the same with
// the one-argument signature that g_source_set_callback wants.
void delete_weak(gpointer data, GClosure*) { std::unique_ptr<Weak>(static_cast<Weak*>(data)); }

// Handlers hold a weak reference, so a signal that races the peer's end finds nothing.
void connect(gpointer instance, const char* signal, GCallback callback, const Weak& peer) {
  // Each handler gets a Weak of its own on the heap, freed by delete_weak when its closure goes
  // away. A strong pointer here would form a cycle, since the peer owns the pipeline that holds
  // the handlers, and the peer would never be destroyed.
  g_signal_connect_data(instance, signal, callback, std::make_unique<Weak>(peer).release(),
                        delete_weak, GConnectFlags(0));
}

// Callers keep the returned pointer for the whole handler, so the peer cannot be destroyed halfway
// through it.
std::shared_ptr<Peer> lock(gpointer data) { return static_cast<Weak*>(data)->lock(); }

bool gstreamer_ready() {
  // The static runs gst_init_check once, even with several threads arriving together. A failure is
  // remembered too: later peers in the same process get the same answer.
  static const bool ready = gst_init_check(nullptr, nullptr, nullptr);
  return ready;
}

// The GStreamer elements a peer with these options builds, each with the Debian package that
// brings it; the ones this machine lacks, as a sentence, or "" when none is missing.
std::string missing_elements(const PeerOptions& options) {
  struct Need {
    const char* element;
    const char* package;
  };
  std::vector<Need> needs = {{"webrtcbin", "gstreamer1.0-plugins-bad"},
                             {"dtlssrtpenc", "gstreamer1.0-plugins-bad"},
                             {"dtlssrtpdec", "gstreamer1.0-plugins-bad"},
                             {"sctpenc", "gstreamer1.0-plugins-bad"},
                             {"sctpdec", "gstreamer1.0-plugins-bad"},
                             {"nicesrc", "gstreamer1.0-nice"},
                             {"nicesink", "gstreamer1.0-nice"},
                             {"rtpbin", "gstreamer1.0-plugins-good"},
                             {"fakesink", "libgstreamer1.0-0"}};
  // The optional groups mirror the branches in build() and on_incoming_pad(). An element added to
  // one of those pipelines belongs here as well, or its absence shows up only as a parse error.
  if (!options.microphone.empty()) {
    needs.insert(needs.end(), {{"opusenc", "gstreamer1.0-plugins-base"},
                               {"audioconvert", "gstreamer1.0-plugins-base"},
                               {"audioresample", "gstreamer1.0-plugins-base"},
                               {"rtpopuspay", "gstreamer1.0-plugins-good"}});
  }
  if (options.incoming == IncomingAudio::kPlay) {
    needs.insert(needs.end(), {{"opusdec", "gstreamer1.0-plugins-base"},
                               {"rtpopusdepay", "gstreamer1.0-plugins-good"}});
  }
  std::string elements, packages;
  for (const Need& need : needs) {
    // The factory found is a new reference, released by the temporary ObjectPtr.
    if (glib::ObjectPtr<GstElementFactory>(gst_element_factory_find(need.element))) continue;
    elements += (elements.empty() ? "" : ", ") + std::string(need.element);
    // Several elements share a package, so each package is named once. The substring test suffices
    // because no package name in the list is contained in another. With opusenc and audioconvert
    // missing, the sentence lists both elements but gstreamer1.0-plugins-base a single time.
    if (packages.find(need.package) == std::string::npos) {
      packages += (packages.empty() ? "" : ", ") + std::string(need.package);
    }
  }
  if (elements.empty()) return "";
  return "Faltan componentes de GStreamer para WebRTC: " + elements + " (paquetes " + packages +
         ").";
}

void delete_weak_plain(gpointer data) { std::unique_ptr<Weak>(static_cast<Weak*>(data)); }

}  // namespace

std::string keep_loopback_candidates(const std::string& sdp) {
  std::istringstream in(sdp);
  std::string out, line;
  while (std::getline(in, line)) {
    std::string bare = line;
    // getline splits at \n and leaves the \r of SDP's line ends. It is taken off here and put back
    // below, so input with either line ending comes out with CRLF.
    if (!bare.empty() && bare.back() == '\r') bare.pop_back();
    if (bare.rfind("a=candidate:", 0) == 0) {
      std::istringstream fields(bare);
      std::string field, address;
      for (int i = 0; i < 5 && fields >> field; ++i) address = field;
      if (address.rfind("127.", 0) != 0 && address != "::1") continue;
    }
    out += bare + "\r\n";
  }
  return out;
}

std::shared_ptr<Peer> Peer::create(GMainContext* events_context, PeerOptions options,
                                   PeerEvents events, std::string* why) {
  if (!gstreamer_ready()) {
    if (why) *why = "GStreamer no está disponible.";
    return nullptr;
  }
  if (std::string missing = missing_elements(options); !missing.empty()) {
    if (why) *why = missing;
    return nullptr;
  }
  // build() calls weak_from_this(), which works only once a shared_ptr owns the object. That is
  // why the building is not done in the constructor. If it fails, the destructor takes down
  // whatever was already assembled.
  auto peer = std::make_shared<Peer>(Key{}, events_context, std::move(options), std::move(events));
  if (!peer->build(why)) return nullptr;
  return peer;
}

// Takes a reference of its own on the context, so the caller may drop theirs. The context must not
// be null.
Peer::Peer(Key, GMainContext* events_context, PeerOptions options, PeerEvents events)
    : events_context_(g_main_context_ref(events_context)),
      options_(std::move(options)),
      events_(std::move(events)) {}

// close() comes first because GStreamer elements must be in the NULL state before their last
// reference goes. By now weak_from_this() has expired, so a channel_close event posted from here
// finds no peer and is not reported.
Peer::~Peer() {
  close();
  bus_source_.reset();
  channel_.reset();
  pipeline_.reset();
}

bool Peer::build(std::string* why) {
  auto refuse = [why](const std::string& text) {
    if (why) *why = text;
    return false;
  };
  // New elements carry a floating reference; ref_sink turns it into one that pipeline_ owns.
  pipeline_.reset(GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new("norvek-webrtc"))));
  webrtc_ = gst_element_factory_make("webrtcbin", "webrtc");
  if (!webrtc_) return refuse("Falta el componente webrtcbin de GStreamer.");
  // The bin takes webrtcbin's floating reference, so webrtc_ stays a plain pointer that is valid
  // as long as pipeline_ is.
  gst_bin_add(GST_BIN(pipeline_.get()), webrtc_);
  // Max-bundle puts audio and the data channel on a single transport, so there is one set of
  // candidates to gather and one connection to establish.
  g_object_set(webrtc_, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, nullptr);
  GstWebRTCICE* raw_ice = nullptr;
  g_object_get(webrtc_, "ice-agent", &raw_ice, nullptr);
  glib::ObjectPtr<GstWebRTCICE> ice(raw_ice);
  if (ice) {
    // Only UDP host candidates; no STUN or TURN server is ever set.
    g_object_set(ice.get(), "ice-tcp", FALSE, nullptr);
    NiceAgent* raw_agent = nullptr;
    // Looked up first because g_object_get on a property the class lacks logs a warning. Without
    // an agent the UPnP and loopback settings below are skipped, and loopback_only rests on the
    // SDP filter in local_sdp_text().
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(ice.get()), "agent")) {
      g_object_get(ice.get(), "agent", &raw_agent, nullptr);
    }
    glib::ObjectPtr<NiceAgent> agent(raw_agent);
    if (agent) {
      g_object_set(agent.get(), "upnp", FALSE, nullptr);  // no router is asked to open a port
      // libnice leaves loopback out of its own choice of interfaces: name it, and only it.
      NiceAddress address;
      nice_address_init(&address);
      if (options_.loopback_only && nice_address_set_from_string(&address, "127.0.0.1")) {
        nice_agent_add_local_address(agent.get(), &address);
      }
    }
  }
  if (!options_.microphone.empty()) {
    // The valve starts closed, so no sound passes until set_microphone_enabled(true). The payload
    // number appears in both rtpopuspay and the caps and has to be the same in the two. The caps
    // let webrtcbin know the codec before any audio has flowed.
    const std::string description = options_.microphone +
                                    " ! audioconvert ! audioresample ! valve name=microphone"
                                    " drop=true ! opusenc ! rtpopuspay pt=111 ! capsfilter"
                                    " caps=\"application/x-rtp,media=audio,encoding-name=OPUS,"
                                    "payload=111\"";
    GError* raw = nullptr;
    // TRUE exposes the unlinked end of the chain as a pad of the bin, which is what
    // gst_element_link joins to webrtcbin below.
    GstElement* bin = gst_parse_bin_from_description(description.c_str(), TRUE, &raw);
    glib::ErrorPtr error(raw);
    if (!bin || error) {
      // The parser can return a bin together with an error. Such a bin still has a floating
      // reference, so it is sunk and released here instead of leaking.
      glib::ObjectPtr<GstElement> dropped(bin ? GST_ELEMENT(gst_object_ref_sink(bin)) : nullptr);
      return refuse(std::string("No se pudo preparar el micrófono: ") +
                    (error && error->message ? error->message : "error"));
    }
    gst_bin_add(GST_BIN(pipeline_.get()), bin);
    valve_.reset(gst_bin_get_by_name(GST_BIN(bin), "microphone"));
    if (!gst_element_link(bin, webrtc_)) return refuse("No se pudo conectar el micrófono.");
  }
  // Handlers and the bus watch are all attached before the pipeline starts, so no early state
  // change or error goes unseen.
  const Weak self = weak_from_this();
  connect(webrtc_, "notify::ice-gathering-state", G_CALLBACK(on_ice_gathering_state), self);
  connect(webrtc_, "notify::connection-state", G_CALLBACK(on_connection_state), self);
  connect(webrtc_, "notify::ice-connection-state", G_CALLBACK(on_ice_connection_state), self);
  connect(webrtc_, "on-data-channel", G_CALLBACK(on_data_channel), self);
  connect(webrtc_, "pad-added", G_CALLBACK(on_pad_added), self);

  glib::ObjectPtr<GstBus> bus(gst_element_get_bus(pipeline_.get()));
  // The watch is attached to events_context_ below, so on_bus_message() runs on the thread that
  // delivers the other events.
  bus_source_.reset(gst_bus_create_watch(bus.get()));
  g_source_set_callback(bus_source_.get(), G_SOURCE_FUNC(&Peer::on_bus_message),
                        std::make_unique<Weak>(self).release(), delete_weak_plain);
  g_source_attach(bus_source_.get(), events_context_.get());

  // Only an outright failure is refused. A change that continues asynchronously counts as started,
  // and later trouble arrives as a bus error.
  if (gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    return refuse("No se pudo iniciar la conexión WebRTC.");
  }
  return true;
}

// The event gets the peer as an argument and not as a capture, so something waiting in the queue
// does not keep the peer alive. The peer is locked for the length of the callback; if it has gone
// by then, the event is dropped. closed_ is not consulted, which lets channel_close arrive after
// close().
void Peer::deliver(std::function<void(Peer&)> event) {
  Weak weak = weak_from_this();
  post_to(events_context_.get(), [weak, event = std::move(event)] {
    if (auto self = weak.lock()) event(*self);
  });
}

// Call it before create_offer(), so that the offer includes a data section.
bool Peer::create_data_channel(const std::string& label) {
  if (closed_) return false;
  GstWebRTCDataChannel* raw = nullptr;
  g_signal_emit_by_name(webrtc_, "create-data-channel", label.c_str(), nullptr, &raw);
  glib::ObjectPtr<GstWebRTCDataChannel> channel(raw);
  if (!channel) return false;
  adopt_channel(channel.get());
  return true;
}

// Shared by both sides: create_data_channel() brings the local channel and on_data_channel() the
// one the other end opened.
void Peer::adopt_channel(GstWebRTCDataChannel* channel) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (channel_) return;  // one channel per peer; a second one is left alone
    channel_ = glib::add_ref(channel);
  }
  const Weak self = weak_from_this();
  connect(channel, "on-open", G_CALLBACK(on_channel_open), self);
  connect(channel, "on-close", G_CALLBACK(on_channel_close), self);
  connect(channel, "on-message-string", G_CALLBACK(on_channel_string), self);
  connect(channel, "on-message-data", G_CALLBACK(on_channel_data), self);
  // The channel may have opened before the handlers were attached, and its on-open would then have
  // been missed. Reading the state afterwards covers that gap, and channel_opened() ignores the
  // second call if both happen.
  GstWebRTCDataChannelState state = GST_WEBRTC_DATA_CHANNEL_STATE_CONNECTING;
  g_object_get(channel, "ready-state", &state, nullptr);
  if (state == GST_WEBRTC_DATA_CHANNEL_STATE_OPEN) channel_opened(G_OBJECT(channel));
}

// The offer is only created, not applied: the caller passes its text to set_local_description()
// next. The future is filled from webrtcbin's reply, so waiting for it inside one of webrtcbin's
// own callbacks would block the reply.
std::future<SdpOutcome> Peer::create_offer() {
  auto outcome = std::make_shared<Outcome>();
  auto future = outcome->promise.get_future();
  if (closed_) {
    outcome->fail("La conexión está cerrada.");
    return future;
  }
  PromisePtr promise = promise_for([outcome](const GstStructure* reply, const std::string& error) {
    GstWebRTCSessionDescription* raw = nullptr;
    if (error.empty() && reply) {
      gst_structure_get(reply, "offer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &raw, nullptr);
    }
    // gst_structure_get gave a copy of the description, so it is owned here and does not depend on
    // the reply.
    SdpPtr offer(raw);
    if (!offer) return outcome->fail(error.empty() ? "No se pudo crear la oferta." : error);
    outcome->give({true, sdp_text(offer.get()), ""});
  });
  g_signal_emit_by_name(webrtc_, "create-offer", nullptr, promise.get());
  return future;
}

namespace {
// Emits a description-setting signal and answers with the local description afterwards.
void apply_description(GstElement* webrtc, const char* signal, GstWebRTCSessionDescription* d,
                       OutcomePtr outcome, std::function<std::string()> after) {
  // `after` runs only once webrtcbin has accepted the description, and its text becomes the
  // outcome's sdp.
  PromisePtr promise = promise_for([outcome, after](const GstStructure*, const std::string& error) {
    if (!error.empty()) return outcome->fail(error);
    outcome->give({true, after(), ""});
  });
  g_signal_emit_by_name(webrtc, signal, d, promise.get());
}
}  // namespace

std::future<SdpOutcome> Peer::set_description(const char* signal, const std::string& type,
                                              const std::string& sdp) {
  auto outcome = std::make_shared<Outcome>();
  auto future = outcome->promise.get_future();
  auto kind = sdp_type(type);
  // An unknown type and unusable text both leave this null and so share one error message. On a
  // closed peer the closed message wins, whatever the text was.
  SdpPtr description = kind ? parse_description(*kind, sdp) : nullptr;
  if (closed_) {
    outcome->fail("La conexión está cerrada.");
  } else if (!description) {
    outcome->fail("La descripción de la sesión no es válida.");
  } else {
    // Success therefore carries an empty sdp; the offering side reads the applied text with
    // local_description().
    apply_description(webrtc_, signal, description.get(), outcome, [] { return std::string(); });
  }
  return future;
}

std::future<SdpOutcome> Peer::set_local_description(const std::string& type,
                                                    const std::string& sdp) {
  return set_description("set-local-description", type, sdp);
}

std::future<SdpOutcome> Peer::set_remote_description(const std::string& type,
                                                     const std::string& sdp) {
  return set_description("set-remote-description", type, sdp);
}

std::future<SdpOutcome> Peer::answer(const std::string& offer_sdp) {
  auto outcome = std::make_shared<Outcome>();
  auto future = outcome->promise.get_future();
  SdpPtr offer = parse_description(GST_WEBRTC_SDP_TYPE_OFFER, offer_sdp);
  if (closed_) {
    outcome->fail("La conexión está cerrada.");
    return future;
  }
  if (!offer) {
    outcome->fail("La oferta no es SDP válido.");
    return future;
  }
  const Weak weak = weak_from_this();
  // Remote offer → answer → local answer → wait for every candidate (no trickle: the answer is
  // the HTTP response body).
  PromisePtr promise = promise_for([weak, outcome](const GstStructure*, const std::string& error) {
    auto self = weak.lock();
    if (!self) return outcome->fail("La conexión está cerrada.");
    if (!error.empty()) return outcome->fail(error);
    PromisePtr created =
        promise_for([weak, outcome](const GstStructure* reply, const std::string& error) {
          auto self = weak.lock();
          if (!self) return outcome->fail("La conexión está cerrada.");
          GstWebRTCSessionDescription* raw = nullptr;
          if (error.empty() && reply) {
            gst_structure_get(reply, "answer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &raw, nullptr);
          }
          SdpPtr answer(raw);
          if (!answer) return outcome->fail(error.empty() ? "No se pudo responder." : error);
          {
            // Stored before set-local-description is emitted, because that starts the gathering,
            // which could complete before the reply comes back. If applying the answer then fails,
            // gathering_ stays set, but Outcome ignores its later result.
            std::lock_guard<std::mutex> lock(self->mutex_);
            self->gathering_ = [outcome](SdpOutcome result) { outcome->give(std::move(result)); };
          }
          PromisePtr set =
              promise_for([weak, outcome](const GstStructure*, const std::string& error) {
                if (!error.empty()) return outcome->fail(error);
                // Covers gathering that was already complete when the description was applied.
                // Otherwise this call does nothing, and on_ice_gathering_state() answers later.
                if (auto self = weak.lock()) self->finish_gathering_if_complete();
              });
          g_signal_emit_by_name(self->webrtc_, "set-local-description", answer.get(), set.get());
        });
    g_signal_emit_by_name(self->webrtc_, "create-answer", nullptr, created.get());
  });
  g_signal_emit_by_name(webrtc_, "set-remote-description", offer.get(), promise.get());
  return future;
}

std::string Peer::local_sdp_text() const {
  GstWebRTCSessionDescription* raw = nullptr;
  g_object_get(webrtc_, "local-description", &raw, nullptr);
  SdpPtr local(raw);
  std::string text = sdp_text(local.get());
  // The filter applies to the text handed out, so the other end is never told of a non-loopback
  // candidate; webrtcbin's own description is unchanged.
  return options_.loopback_only ? keep_loopback_candidates(text) : text;
}

std::string Peer::local_description() const { return local_sdp_text(); }

// Reached from the gathering notification and from the end of answer()'s chain, possibly at the
// same time on two threads. States other than complete return without touching gathering_.
void Peer::finish_gathering_if_complete() {
  GstWebRTCICEGatheringState state = GST_WEBRTC_ICE_GATHERING_STATE_NEW;
  g_object_get(webrtc_, "ice-gathering-state", &state, nullptr);
  if (state != GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE) return;
  std::function<void(SdpOutcome)> gathered;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Taking the function out under the lock means one caller at most gets to run it. It runs
    // after the lock is released, so neither the call into webrtcbin nor the waiting future is
    // handled with mutex_ held.
    gathered = std::exchange(gathering_, nullptr);
  }
  if (gathered) gathered({true, local_sdp_text(), ""});
}

bool Peer::send(const std::string& text) {
  // The limit itself is allowed: with the default of 262144 bytes, a text of 262144 goes out and
  // one of 262145 is refused.
  if (closed_ || !channel_open_ || text.size() > options_.max_send_bytes) return false;
  glib::ObjectPtr<GstWebRTCDataChannel> channel;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A reference of its own lets the send run without mutex_ held. True means the channel
    // accepted the text, not that the other end has received it.
    channel = glib::add_ref(channel_.get());
  }
  if (!channel) return false;
  GError* raw = nullptr;
  const bool sent = gst_webrtc_data_channel_send_string_full(channel.get(), text.c_str(), &raw);
  glib::ErrorPtr error(raw);
  return sent && !error;
}

void Peer::set_microphone_enabled(bool enabled) {
  // The valve drops when the microphone is off, hence the inversion. Without an outgoing track
  // there is no valve and the call does nothing.
  if (valve_) g_object_set(valve_.get(), "drop", enabled ? FALSE : TRUE, nullptr);
}

void Peer::close() {
  // The first caller does the work and later ones return at once, even if it is still under way.
  // Setting the flag first also makes new offers, answers and sends refuse while the closing goes
  // on.
  if (closed_.exchange(true)) return;
  glib::ObjectPtr<GstWebRTCDataChannel> channel;
  std::function<void(SdpOutcome)> gathered;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    channel = glib::add_ref(channel_.get());
    gathered = std::exchange(gathering_, nullptr);
  }
  // An answer() still waiting for candidates is failed here, as the gathering it waits for will
  // not complete once the pipeline stops.
  if (gathered) gathered({false, "", "La conexión está cerrada."});
  if (channel) {
    g_signal_emit_by_name(channel.get(), "close");
    // The closing travels as a stream reset, which the pipeline's end would drop: give it a
    // moment to reach the other end (it answers at once on a working connection).
    for (int i = 0; channel_open_ && i < 100; ++i) {
      GstWebRTCDataChannelState state = GST_WEBRTC_DATA_CHANNEL_STATE_CLOSED;
      g_object_get(channel.get(), "ready-state", &state, nullptr);
      if (state == GST_WEBRTC_DATA_CHANNEL_STATE_CLOSED) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // Whoever turns the flag from true to false reports the closing, so this method and
  // on_channel_close() never both send channel_close for one opening.
  const bool was_open = channel_open_.exchange(false);
  if (pipeline_) gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
  if (was_open) {
    deliver([](Peer& p) {
      if (p.events_.channel_close) p.events_.channel_close();
    });
  }
}

void Peer::on_incoming_pad(GstPad* pad) {
  // webrtcbin also announces its sink pads, such as the one the microphone links to. Only source
  // pads carry incoming media.
  if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC || closed_) return;
  // async=false lets the sink join a running pipeline without waiting for a first buffer, and
  // sync=false consumes data as it arrives and not by the clock.
  std::string description = "fakesink sync=false async=false";
  if (options_.incoming == IncomingAudio::kPlay) {
    description = "queue ! rtpopusdepay ! opusdec ! audioconvert ! audioresample ! volume name=" +
                  std::string("remote-volume ! ") + options_.play_sink;
  }
  GError* raw = nullptr;
  GstElement* bin = gst_parse_bin_from_description(description.c_str(), TRUE, &raw);
  glib::ErrorPtr error(raw);
  if (!bin) return;
  gst_bin_add(GST_BIN(pipeline_.get()), bin);
  // Elements added to a running pipeline stay in their initial state until told otherwise; without
  // this the new bin would not process the audio.
  gst_element_sync_state_with_parent(bin);
  glib::ObjectPtr<GstPad> sink(gst_element_get_static_pad(bin, "sink"));
  if (sink) gst_pad_link(pad, sink.get());
  // The probe sits on webrtcbin's own pad, so it counts in both modes, and it counts whole RTP
  // packets, headers included. It holds a plain pointer to audio_bytes_, which is why the pipeline
  // has to stop before the peer's members are destroyed.
  gst_pad_add_probe(
      pad, GST_PAD_PROBE_TYPE_BUFFER,
      [](GstPad*, GstPadProbeInfo* info, gpointer data) {
        if (GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info)) {
          static_cast<std::atomic<std::uint64_t>*>(data)->fetch_add(gst_buffer_get_size(buffer));
        }
        return GST_PAD_PROBE_OK;
      },
      &audio_bytes_, nullptr);
  bool first = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Each further pad gets its own bin and adds to the same byte count, but remote_audio is
    // reported for the first one alone.
    first = !remote_audio_seen_;
    remote_audio_seen_ = true;
  }
  if (first) {
    deliver([](Peer& p) {
      if (p.events_.remote_audio) p.events_.remote_audio();
    });
  }
}

void Peer::on_ice_gathering_state(GObject*, GParamSpec*, gpointer data) {
  if (auto self = lock(data)) self->finish_gathering_if_complete();
}

void Peer::on_connection_state(GObject* object, GParamSpec*, gpointer data) {
  auto self = lock(data);
  if (!self) return;
  GstWebRTCPeerConnectionState state = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
  g_object_get(object, "connection-state", &state, nullptr);
  // The state is read here and travels as text, so the application sees the value at the time of
  // the notification and not the one current when the loop gets to it.
  std::string name = connection_state_name(state);
  self->deliver([name](Peer& p) {
    if (p.events_.connection_state) p.events_.connection_state(name);
  });
}

void Peer::on_ice_connection_state(GObject* object, GParamSpec*, gpointer data) {
  auto self = lock(data);
  if (!self) return;
  GstWebRTCICEConnectionState state = GST_WEBRTC_ICE_CONNECTION_STATE_NEW;
  g_object_get(object, "ice-connection-state", &state, nullptr);
  std::string name = ice_state_name(state);
  self->deliver([name](Peer& p) {
    if (p.events_.ice_connection_state) p.events_.ice_connection_state(name);
  });
}

void Peer::on_data_channel(GstElement*, GObject* channel, gpointer data) {
  if (auto self = lock(data)) self->adopt_channel(GST_WEBRTC_DATA_CHANNEL(channel));
}

void Peer::on_pad_added(GstElement*, GstPad* pad, gpointer data) {
  if (auto self = lock(data)) self->on_incoming_pad(pad);
}

void Peer::on_channel_open(GObject* channel, gpointer data) {
  if (auto self = lock(data)) self->channel_opened(channel);
}

void Peer::channel_opened(GObject* channel) {
  // on-open and adopt_channel() can both end up here; the exchange lets one of them report the
  // opening. A peer already closing reports none.
  if (closed_ || channel_open_.exchange(true)) return;
  gchar* raw_label = nullptr;
  g_object_get(channel, "label", &raw_label, nullptr);
  const glib::CharPtr owned_label(raw_label);
  std::string label = owned_label ? owned_label.get() : "";
  deliver([label](Peer& p) {
    if (p.events_.channel_open) p.events_.channel_open(label);
  });
}

void Peer::on_channel_close(GObject*, gpointer data) {
  auto self = lock(data);
  // False here means the channel was not counted as open, or close() has already taken over the
  // reporting.
  if (!self || !self->channel_open_.exchange(false)) return;
  self->deliver([](Peer& p) {
    if (p.events_.channel_close) p.events_.channel_close();
  });
}

void Peer::on_channel_string(GObject*, gchar* text, gpointer data) {
  auto self = lock(data);
  if (!self || !text) return;
  // Copied because the signal's text is valid only during the call, while the event runs later on
  // another thread.
  std::string message(text);
  // A message of exactly the limit is delivered. For a longer one only the size is passed on, so
  // its contents do not wait in the event queue.
  if (message.size() > self->options_.max_message_bytes) {
    const std::size_t size = message.size();
    self->deliver([size](Peer& p) {
      if (p.events_.channel_oversized) p.events_.channel_oversized(size);
    });
    return;
  }
  self->deliver([message = std::move(message)](Peer& p) {
    if (p.events_.channel_message) p.events_.channel_message(message);
  });
}

void Peer::on_channel_data(GObject* channel, GBytes* bytes, gpointer data) {
  if (!bytes) return;
  gsize size = 0;
  const auto* raw = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  // GBytes data is not null-terminated and may be null when empty. The string supplies the
  // terminator that on_channel_string() relies on, and zero bytes become an empty message.
  std::string text(raw ? raw : "", raw ? size : 0);
  // Binary messages join the text path, so the same size limit and event apply to them.
  on_channel_string(channel, text.data(), data);
}

gboolean Peer::on_bus_message(GstBus*, GstMessage* message, gpointer data) {
  auto self = lock(data);
  if (!self) return G_SOURCE_REMOVE;
  if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
    GError* raw = nullptr;
    gst_message_parse_error(message, &raw, nullptr);
    glib::ErrorPtr error(raw);
    std::string text = error && error->message ? error->message : "error";
    // Called directly, without deliver(): the watch already runs on the events context and `self`
    // keeps the peer alive. Messages of other types are taken off the bus and ignored.
    if (self->events_.error) self->events_.error(text);
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace norvek::webrtc
