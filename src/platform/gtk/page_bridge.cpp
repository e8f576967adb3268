/*
 * Carries requests from a page's relay script to native code and one answer back. install_bridge
 * stores the view on its content manager under the bridge's key, and read_relayed_request must be
 * given the same key to find it when a message arrives. A BridgeReply then holds the pending reply
 * until it is sent or the object is destroyed.
 */
#include "platform/gtk/page_bridge.hpp"

#include <utility>

namespace norvek::platform {

namespace {

// A message that is no object, a missing property and a value of another type all give empty text,
// so callers cannot tell these from an empty string.
std::string string_property(JSCValue* object, const char* name) {
  if (!jsc_value_is_object(object)) return {};
  glib::ObjectPtr<JSCValue> value(jsc_value_object_get_property(object, name));
  if (!value || !jsc_value_is_string(value.get())) return {};
  glib::CharPtr text(jsc_value_to_string(value.get()));
  return text ? text.get() : "";
}

}  // namespace

void install_bridge(WebKitWebView* view, const BridgeScripts& scripts, GCallback on_message,
                    gpointer data) {
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  // Message signals pass the manager and not the view, hence this link. It is a plain pointer that
  // holds no reference.
  g_object_set_data(G_OBJECT(manager), scripts.view_key, view);
  // Top frame only: a frame inside the page, whatever its origin, gets neither script.
  const glib::Owned<WebKitUserScript, webkit_user_script_unref> page_script(
      webkit_user_script_new(scripts.page_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  webkit_user_content_manager_add_script(manager, page_script.get());
  const glib::Owned<WebKitUserScript, webkit_user_script_unref> relay(
      webkit_user_script_new_for_world(scripts.relay_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, scripts.world,
                                       nullptr, nullptr));
  webkit_user_content_manager_add_script(manager, relay.get());
  const std::string signal = std::string("script-message-with-reply-received::") + scripts.handler;
  // The connection comes before the registration, so the first message already finds its listener.
  g_signal_connect(manager, signal.c_str(), on_message, data);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, scripts.handler,
                                                                         scripts.world);
}

RelayedRequest read_relayed_request(WebKitUserContentManager* manager, JSCValue* message,
                                    const char* view_key) {
  RelayedRequest out;
  out.view = static_cast<WebKitWebView*>(g_object_get_data(G_OBJECT(manager), view_key));
  // The address is asked of the view itself, whereas request and origin are only what the message
  // states. Without a view it stays empty.
  const char* uri = out.view ? webkit_web_view_get_uri(out.view) : nullptr;
  out.window_address = uri ? uri : "";
  out.request = string_property(message, "request");
  out.origin = string_property(message, "origin");
  return out;
}

BridgeReply::BridgeReply(WebKitScriptMessageReply* reply, JSCContext* context,
                         std::string unanswered)
    : reply_(webkit_script_message_reply_ref(reply)),
      context_(JSC_CONTEXT(g_object_ref(context))),
      unanswered_(std::move(unanswered)) {}

// Sends the fallback given at construction, unless an answer has already gone out.
BridgeReply::~BridgeReply() { send(unanswered_); }

void BridgeReply::send(const std::string& answer) {
  if (answered_) return;
  // Set before sending: the first answer wins and later calls do nothing.
  answered_ = true;
  // `answer` must be JSON, so plain text needs its own quotes.
  glib::ObjectPtr<JSCValue> result(jsc_value_new_from_json(context_.get(), answer.c_str()));
  webkit_script_message_reply_return_value(reply_.get(), result.get());
}

}  // namespace norvek::platform
