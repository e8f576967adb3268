// One WebRTC peer on GStreamer's webrtcbin: offer or answer, one outgoing audio track (Opus),
// the incoming audio counted or played, and one data channel of text messages. Shared by the
// sandbox's realtime peer and the desktop window's RTCPeerConnection bridge.
//
// Every operation may be called from any thread. Events are delivered on the GMainContext the
// peer was made with (whose loop must run), one at a time and in order.
#pragma once

#include <gst/gst.h>
#include <gst/webrtc/webrtc.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "common/glib_ptr.hpp"

namespace norvek::webrtc {

enum class IncomingAudio {
  kCount,  // into a fakesink; only the bytes are counted
  kPlay,   // decoded and played on the sound output (or `play_sink`)
};

struct PeerOptions {
  // A GStreamer description of the outgoing microphone, producing raw audio ("autoaudiosrc",
  // "audiotestsrc is-live=true"). Empty: no outgoing track. It starts muted.
  std::string microphone;
  IncomingAudio incoming = IncomingAudio::kCount;
  std::string play_sink = "autoaudiosink";
  // The local description keeps only candidates on 127.0.0.1 / ::1.
  bool loopback_only = false;
  // Longest data-channel messages taken and sent, in bytes; longer ones are dropped (incoming,
  // reported by channel_oversized) or refused (outgoing).
  std::size_t max_message_bytes = 256 * 1024;
  std::size_t max_send_bytes = 256 * 1024;
};

struct PeerEvents {
  // "new", "connecting", "connected", "disconnected", "failed", "closed"
  std::function<void(const std::string&)> connection_state;
  // "new", "checking", "connected", "completed", "failed", "disconnected", "closed"
  std::function<void(const std::string&)> ice_connection_state;
  std::function<void(const std::string& label)> channel_open;
  std::function<void(const std::string& text)> channel_message;
  std::function<void(std::size_t bytes)> channel_oversized;
  std::function<void()> channel_close;
  std::function<void()> remote_audio;  // the first incoming audio stream appeared
  std::function<void(const std::string&)> error;
};

// Result of an asynchronous step: the SDP text on success, else the reason.
struct SdpOutcome {
  bool ok = false;
  std::string sdp;
  std::string error;
};

class Peer : public std::enable_shared_from_this<Peer> {
 public:
  struct Key {
    explicit Key() = default;
  };
  // nullptr when GStreamer or webrtcbin is missing, or the microphone cannot be built.
  static std::shared_ptr<Peer> create(GMainContext* events_context, PeerOptions options,
                                      PeerEvents events, std::string* why = nullptr);
  Peer(Key, GMainContext* events_context, PeerOptions options, PeerEvents events);
  ~Peer();
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  // Offerer side, in the order a browser page makes them.
  bool create_data_channel(const std::string& label);
  std::future<SdpOutcome> create_offer();
  std::future<SdpOutcome> set_local_description(const std::string& type, const std::string& sdp);
  std::future<SdpOutcome> set_remote_description(const std::string& type, const std::string& sdp);
  // Answerer side: takes the offer, answers it once ICE gathering is complete.
  std::future<SdpOutcome> answer(const std::string& offer_sdp);
  // The local description as it stands (candidates gathered so far).
  std::string local_description() const;

  bool send(const std::string& text);  // false: no open channel, or too long
  void set_microphone_enabled(bool enabled);
  std::uint64_t incoming_audio_bytes() const { return audio_bytes_.load(); }
  bool channel_is_open() const { return channel_open_.load(); }
  void close();  // idempotent; the pipeline stops and the channel closes

 private:
  bool build(std::string* why);
  // signal: "set-local-description" or "set-remote-description".
  std::future<SdpOutcome> set_description(const char* signal, const std::string& type,
                                          const std::string& sdp);
  void deliver(std::function<void(Peer&)> event);
  void finish_gathering_if_complete();
  std::string local_sdp_text() const;
  void adopt_channel(GstWebRTCDataChannel* channel);
  void channel_opened(GObject* channel);
  void on_incoming_pad(GstPad* pad);

  static void on_ice_gathering_state(GObject*, GParamSpec*, gpointer self);
  static void on_connection_state(GObject*, GParamSpec*, gpointer self);
  static void on_ice_connection_state(GObject*, GParamSpec*, gpointer self);
  static void on_data_channel(GstElement*, GObject* channel, gpointer self);
  static void on_pad_added(GstElement*, GstPad* pad, gpointer self);
  static void on_channel_open(GObject*, gpointer self);
  static void on_channel_close(GObject*, gpointer self);
  static void on_channel_string(GObject*, gchar* text, gpointer self);
  static void on_channel_data(GObject*, GBytes* data, gpointer self);
  static gboolean on_bus_message(GstBus*, GstMessage* message, gpointer self);

  glib::ContextPtr events_context_;
  PeerOptions options_;
  PeerEvents events_;
  glib::ObjectPtr<GstElement> pipeline_;
  GstElement* webrtc_ = nullptr;       // owned by the pipeline
  glib::ObjectPtr<GstElement> valve_;  // a reference of ours; the pipeline holds it too
  glib::SourcePtr bus_source_;
  mutable std::mutex mutex_;
  glib::ObjectPtr<GstWebRTCDataChannel> channel_;  // under mutex_
  std::function<void(SdpOutcome)> gathering_;      // the answer's caller; under mutex_
  bool remote_audio_seen_ = false;                 // under mutex_
  std::atomic<bool> channel_open_{false};
  std::atomic<bool> closed_{false};
  std::atomic<std::uint64_t> audio_bytes_{0};
};

// Drops the candidate lines whose address is not loopback (127.0.0.0/8 or ::1).
std::string keep_loopback_candidates(const std::string& sdp);

}  // namespace norvek::webrtc
