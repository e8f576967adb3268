/*
 * Adds a bridge's two scripts and its message handler to a web view's user content manager. The
 * scripts run at document start, so a page gets them only if the bridge is installed before that
 * page loads.
 */
#include "platform/gtk/bridge_scripts.hpp"

#include <string>

namespace norvek::platform {

void install_bridge(WebKitWebView* view, const BridgeScripts& scripts, GCallback on_message,
                    gpointer data) {
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  // Top frame only: a frame inside the page, whatever its origin, gets neither script.
  WebKitUserScript* page_script =
      webkit_user_script_new(scripts.page_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, page_script);
  // The manager holds its own reference to an added script, so ours can go at once.
  webkit_user_script_unref(page_script);
  WebKitUserScript* relay = webkit_user_script_new_for_world(
      scripts.relay_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, scripts.world, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, relay);
  webkit_user_script_unref(relay);
  const std::string signal = std::string("script-message-with-reply-received::") + scripts.handler;
  // Connected before the handler is registered, so no message can arrive unheard. `data` is not
  // owned here and must outlive the connection.
  g_signal_connect(manager, signal.c_str(), on_message, data);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, scripts.handler,
                                                                         scripts.world);
}

}  // namespace norvek::platform
