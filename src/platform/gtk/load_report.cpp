/*
 * Prints two lines for a loaded page, both in microseconds since the epoch: the wall clock at the
 * call, then the page's load event. The second needs a script run inside the page, so it is
 * printed later, from a callback that receives its own copy of the address.
 */
#include "platform/gtk/load_report.hpp"

#include <cstdio>
#include <memory>
#include <string>

#include "common/glib_ptr.hpp"

namespace norvek::platform {
namespace {

// Milliseconds since the epoch, as text so no precision is lost on the way back.
constexpr char kLoadEventScript[] =
    "(() => { const n = performance.getEntriesByType('navigation')[0];"
    " return n && n.loadEventStart > 0 ? String(Math.round((performance.timeOrigin +"
    " n.loadEventStart) * 1000)) : ''; })()";

void print_line(const char* what, const std::string& micros, const std::string& uri) {
  std::printf("norvek-test: %s %s %s\n", what, micros.c_str(), uri.c_str());
  std::fflush(stdout);
}

void on_load_event_read(GObject* source, GAsyncResult* result, gpointer data) {
  // Takes back the string that report_load released, so it is freed on every return below.
  const std::unique_ptr<std::string> uri(static_cast<std::string*>(data));
  GError* failure = nullptr;
  glib::ObjectPtr<JSCValue> value(
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &failure));
  const glib::ErrorPtr error(failure);
  // A failed evaluation leaves no value, and the script answers empty text when no load event is
  // recorded; neither prints a line.
  if (!value) return;
  const glib::CharPtr text(jsc_value_to_string(value.get()));
  if (text && *text) print_line("load-event", text.get(), *uri);
}

}  // namespace

void report_load(WebKitWebView* view) {
  const char* address = webkit_web_view_get_uri(view);
  const std::string uri = address ? address : "";
  print_line("load", std::to_string(g_get_real_time()), uri);
  webkit_web_view_evaluate_javascript(view, kLoadEventScript, -1, nullptr, nullptr, nullptr,
                                      on_load_event_read,
                                      std::make_unique<std::string>(uri).release());
}

}  // namespace norvek::platform
