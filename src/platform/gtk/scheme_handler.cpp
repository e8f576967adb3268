/*
 * Answers the webview's requests for one custom scheme out of an in-memory asset table. install()
 * fixes the origin and registers the callback, and answer() then checks each request's host, looks
 * up its path and finishes it with an error or a complete 200 response. The callback gets this
 * object as a bare pointer with no destroy function, so the handler must outlive the context's use
 * of the scheme.
 */
#include "platform/gtk/scheme_handler.hpp"

#include <memory>
#include <string_view>
#include <variant>

#include "shell/asset_resolver.hpp"

namespace norvek::platform {
namespace {

GQuark asset_error_quark() { return g_quark_from_static_string("norvek-asset-error"); }

// Ends the request as a failed load: 404 is only the GError's code here, so the page gets no HTTP
// status or body.
void fail(WebKitURISchemeRequest* request, const std::string& message) {
  glib::ErrorPtr error(g_error_new_literal(asset_error_quark(), 404, message.c_str()));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

// substr() stops at the end of the string, so a type shorter than five characters, even an empty
// one, just compares unequal.
bool is_text(std::string_view type) {
  return type.substr(0, 5) == "text/" || type == "application/json" ||
         type == "application/ld+json" || type == "image/svg+xml";
}

}  // namespace

void SchemeHandler::install(WebKitWebContext* context, const char* scheme) {
  origin_ = std::string(scheme) + "://" + host_;
  webkit_web_context_register_uri_scheme(context, scheme, &SchemeHandler::on_request, this,
                                         nullptr);
}

void SchemeHandler::on_request(WebKitURISchemeRequest* request, gpointer self) {
  static_cast<SchemeHandler*>(self)->answer(request);
}

void SchemeHandler::answer(WebKitURISchemeRequest* request) {
  if (stall_) {
    // The extra reference keeps the unfinished request alive after this callback returns.
    stalled_.emplace_back(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)));
    return;
  }
  // Only the one origin exists; any other host is not ours to answer.
  const glib::Owned<GUri, g_uri_unref> uri(
      g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr));
  // An address that does not parse or names no host becomes an empty host, which fails the
  // comparison with host_ below.
  const std::string host = uri && g_uri_get_host(uri.get()) ? g_uri_get_host(uri.get()) : "";
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (host != host_) {
    fail(request, std::string("asset not found: ") + (path ? path : ""));
    return;
  }
  auto served = serve_asset(assets_, path ? path : "/");
  if (const auto* error = std::get_if<AssetError>(&served)) {
    fail(request, error->message);
    return;
  }
  auto& response = std::get<AssetResponse>(served);
  std::string content_type = response.content_type;
  if (is_text(content_type)) content_type += "; charset=utf-8";

  // The decoded body moves into the stream without another copy.
  auto body = std::make_unique<std::string>(std::move(response.body));
  const gsize size = body->size();
  // A short body lives inside the std::string object itself, so the pointer holds only because the
  // boxed string never moves. The free function deletes it with the last GBytes reference, and the
  // stream holds one of its own.
  const char* bytes = body->data();
  const glib::Owned<GBytes, g_bytes_unref> data(g_bytes_new_with_free_func(
      bytes, size,
      [](gpointer owned) { std::unique_ptr<std::string>(static_cast<std::string*>(owned)); },
      body.release()));
  glib::ObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(data.get()));
  glib::ObjectPtr<WebKitURISchemeResponse> answer(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  webkit_uri_scheme_response_set_content_type(answer.get(), content_type.c_str());
  webkit_uri_scheme_response_set_status(answer.get(), 200, "OK");
  // WebKit fetches module scripts in CORS mode and does not count a custom scheme as the same
  // origin: without this the sale module never runs. Only the page's own origin is named.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", origin_.c_str());
  webkit_uri_scheme_response_set_http_headers(answer.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, answer.get());
}

}  // namespace norvek::platform
