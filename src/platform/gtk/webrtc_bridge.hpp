// RTCPeerConnection for the webview, whose Debian build has no WebRTC. The page's script
// (webrtc_bridge.js, top frame) gives the pages the standard objects and posts each request to
// its own window; a relay (bridge_relay.js) in a script world of its own, also top frame
// only, is the one holder of the "norvekWebrtc" channel to this class, as for the serial and
// speech bridges. Each connection is a norvek::webrtc::Peer (GStreamer's webrtcbin): the peer is
// built, asked for descriptions and closed on a thread of the bridge's own, so the window's thread
// never waits for GStreamer; the peer's events come back on the window's thread and wait in the
// connection's queue until the page's long-poll ("wait") takes them.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "shell/webrtc_protocol.hpp"

namespace norvek::webrtc {
class MainLoopThread;
class Peer;
}  // namespace norvek::webrtc

namespace norvek::platform {

class RtcReply;

class WebrtcBridge {
 public:
  // `page_origin` is the only origin allowed ("norvek://localhost"); `microphone` the GStreamer
  // description of the sound source a page's audio track stands for ("autoaudiosrc");
  // `loopback_only` (test builds) keeps the offers' candidates on 127.0.0.1.
  WebrtcBridge(std::string page_origin, std::string microphone, bool loopback_only = false);
  ~WebrtcBridge();
  WebrtcBridge(const WebrtcBridge&) = delete;
  WebrtcBridge& operator=(const WebrtcBridge&) = delete;

  // Injects the page script and the relay, and listens on the view's content manager.
  void attach(WebKitWebView* view);
  // Closes every connection of the view (its page left or the window closed).
  void close_connections_of(WebKitWebView* view);

 private:
  using Reply = std::shared_ptr<RtcReply>;
  struct Connection {
    std::shared_ptr<webrtc::Peer> peer;  // null until built
    rtc::EventQueue events;
    Reply waiting;  // the page's pending "wait"
    bool closed = false;
  };
  using Key = std::pair<WebKitWebView*, int>;

  static gboolean on_message(WebKitUserContentManager* manager, JSCValue* message,
                             WebKitScriptMessageReply* reply, gpointer self);
  void handle(WebKitWebView* view, rtc::Request request, const Reply& reply);
  void open(WebKitWebView* view, bool microphone, const Reply& reply);
  void event(const Key& key, rtc::Event event);
  void close(const Key& key);
  // Runs `work` on the bridge's thread with the connection's peer, then `done` with its
  // answer text on the window's thread.
  void on_peer(const Key& key, const Reply& reply, std::function<std::string(webrtc::Peer&)> work);
  void answer_later(int ticket, std::string answer);
  webrtc::MainLoopThread& worker();

  std::string page_origin_;
  std::string microphone_;
  bool loopback_only_;
  std::map<Key, Connection> connections_;
  std::map<int, Reply> pending_;  // answers the bridge's thread is working on, by ticket
  int next_id_ = 1;
  int next_ticket_ = 1;
  std::unique_ptr<webrtc::MainLoopThread> worker_;  // started by the first connection
  // Work that comes back from the bridge's thread after the bridge is gone is dropped.
  std::shared_ptr<WebrtcBridge*> self_ = std::make_shared<WebrtcBridge*>(this);
};

}  // namespace norvek::platform
