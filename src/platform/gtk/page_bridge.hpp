// What every page bridge of the shell (serial, speech, WebRTC) shares:
//  - installing its page script in the page's own world and its relay in a world of its own,
//    both in the top frame only, with its script-message handler registered in the relay's
//    world alone, so neither the page's scripts nor any frame can call the native side directly;
//  - reading one relayed request with the origin the relay stamped and the window's address;
//  - the pending answer to one call, which still answers if it is dropped unanswered.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "common/glib_ptr.hpp"

namespace norvek::platform {

struct BridgeScripts {
  const char* page_script;   // the standard interface, in the page's world
  const char* relay_script;  // the checks on each request, in `world`
  const char* world;         // the relay's script world
  const char* handler;       // the script-message handler's name, in `world` only
  const char* view_key;      // where the view is kept on its content manager
};

// `on_message` is connected to the handler's "script-message-with-reply-received" signal.
void install_bridge(WebKitWebView* view, const BridgeScripts& scripts, GCallback on_message,
                    gpointer data);

struct RelayedRequest {
  WebKitWebView* view = nullptr;  // null when the manager has no view any more
  std::string request;            // the page's request, as JSON text
  std::string origin;             // the relay's own document origin, which pages cannot change
  std::string window_address;     // the view's address
};
RelayedRequest read_relayed_request(WebKitUserContentManager* manager, JSCValue* message,
                                    const char* view_key);

// The answer to one page call, sent once; dropped unanswered, it sends `unanswered`.
class BridgeReply {
 public:
  BridgeReply(WebKitScriptMessageReply* reply, JSCContext* context, std::string unanswered);
  virtual ~BridgeReply();
  BridgeReply(const BridgeReply&) = delete;
  BridgeReply& operator=(const BridgeReply&) = delete;

  bool answered() const { return answered_; }
  void send(const std::string& answer);  // JSON text

 private:
  glib::Owned<WebKitScriptMessageReply, webkit_script_message_reply_unref> reply_;
  glib::ObjectPtr<JSCContext> context_;
  std::string unanswered_;
  bool answered_ = false;
};

}  // namespace norvek::platform
