// What every page bridge of the shell installs in a view: its page script in the page's own
// world and its relay in a world of its own, both in the top frame only, and its script-message
// handler registered in the relay's world alone, so neither the page's scripts nor any frame
// can call the native side directly.
#pragma once

#include <webkit2/webkit2.h>

namespace norvek::platform {

struct BridgeScripts {
  const char* page_script;   // the standard interface, in the page's world
  const char* relay_script;  // the checks on each request, in `world`
  const char* world;         // the relay's script world
  const char* handler;       // the script-message handler's name, in `world` only
};

// `on_message` is connected to the handler's "script-message-with-reply-received" signal.
void install_bridge(WebKitWebView* view, const BridgeScripts& scripts, GCallback on_message,
                    gpointer data);

}  // namespace norvek::platform
