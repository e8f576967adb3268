#include "platform/gtk/window_policy.hpp"

#include <gtk/gtk.h>

#include <memory>
#include <string_view>

#include "platform/gtk/gobject_ptr.hpp"

namespace norvek::platform {
namespace {

const WindowPolicy& policy_of(gpointer data) { return *static_cast<const WindowPolicy*>(data); }

GCharPtr scheme_of(const char* uri) {
  GCharPtr scheme(uri ? g_uri_parse_scheme(uri) : nullptr);
  return scheme ? GCharPtr(g_ascii_strdown(scheme.get(), -1)) : nullptr;
}

bool is_web(const char* uri) {
  const GCharPtr scheme = scheme_of(uri);
  return scheme && (g_str_equal(scheme.get(), "http") || g_str_equal(scheme.get(), "https"));
}

bool belongs_to(const char* uri, const std::string& origin) {
  const std::string prefix = origin + "/";
  return uri && std::string_view(uri).substr(0, prefix.size()) == prefix;
}

void open_outside(WebKitWebView* view, const char* uri) {
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GtkWindow* parent = gtk_widget_is_toplevel(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
  GError* raw = nullptr;
  if (!gtk_show_uri_on_window(parent, uri, GDK_CURRENT_TIME, &raw)) {
    GErrorPtr error(raw);
    g_warning("could not open %s in the system browser: %s", uri, error->message);
  }
}

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  const WindowPolicy& policy = policy_of(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    const char* uri =
        webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
    // A whole outside page belongs in the browser; outside frames inside a page stay.
    if (webkit_response_policy_decision_is_main_frame_main_resource(response) && is_web(uri)) {
      open_outside(view, uri);
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
      webkit_policy_decision_download(decision);
      return TRUE;
    }
    return FALSE;
  }
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(navigation);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  switch (route_of(uri, policy.scheme)) {
    case AddressRoute::kRefused:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case AddressRoute::kOutside:
      // Web addresses may be frames of a page; only a whole page or a new window leaves.
      if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && is_web(uri)) return FALSE;
      open_outside(view, uri);
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case AddressRoute::kInside:
      return FALSE;
  }
  return FALSE;
}

void on_popup_title(WebKitWebView* view, GParamSpec*, gpointer data) {
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  if (!gtk_widget_is_toplevel(toplevel)) return;
  const char* title = webkit_web_view_get_title(view);
  gtk_window_set_title(GTK_WINDOW(toplevel),
                       title && *title ? title : policy_of(data).popup_title.c_str());
}

void on_ready_to_show(WebKitWebView* view, gpointer data) {
  WebKitWindowProperties* properties = webkit_web_view_get_window_properties(view);
  GdkRectangle geometry{};
  webkit_window_properties_get_geometry(properties, &geometry);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // Part of the application: the process lives while a print window is still open.
  if (GApplication* app = g_application_get_default()) {
    gtk_application_add_window(GTK_APPLICATION(app), GTK_WINDOW(window));
  }
  gtk_window_set_default_size(GTK_WINDOW(window), geometry.width > 0 ? geometry.width : 820,
                              geometry.height > 0 ? geometry.height : 640);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  on_popup_title(view, nullptr, data);
  g_signal_connect(view, "notify::title", G_CALLBACK(on_popup_title), data);
  gtk_widget_show_all(window);
}

GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer data) {
  const WindowPolicy& policy = policy_of(data);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  switch (route_of(uri, policy.scheme)) {
    case AddressRoute::kRefused:
      return nullptr;
    case AddressRoute::kOutside:
      open_outside(view, uri);
      return nullptr;
    case AddressRoute::kInside:
      break;
  }
  // A scriptable window of the same page family: window.open('') gets its document, and its
  // print() runs the print dialog (WebKit's default for the print signal).
  GtkWidget* popup = webkit_web_view_new_with_related_view(view);
  install_window_policy(WEBKIT_WEB_VIEW(popup), policy);
  g_signal_connect(popup, "ready-to-show", G_CALLBACK(on_ready_to_show),
                   g_object_get_data(G_OBJECT(popup), "norvek-window-policy"));
  return popup;
}

void on_close(WebKitWebView* view, gpointer) {
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  gtk_widget_destroy(gtk_widget_is_toplevel(toplevel) ? toplevel : GTK_WIDGET(view));
}

gboolean on_permission(WebKitWebView* view, WebKitPermissionRequest* request, gpointer data) {
  // Camera (codes), microphone (assistant) and notifications, for the shop's own pages only.
  bool allow = belongs_to(webkit_web_view_get_uri(view), policy_of(data).origin);
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    allow = allow && !webkit_user_media_permission_is_for_display_device(
                         WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request));
  } else if (!WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request) &&
             !WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
    allow = false;
  }
  if (allow) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                               gpointer) {
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  // Show the page again rather than a dead window, but do not loop on a page that keeps failing.
  const gint64 now = g_get_monotonic_time();
  auto* last = static_cast<gint64*>(g_object_get_data(G_OBJECT(view), "norvek-last-reload"));
  if (last && now - *last < 10 * G_USEC_PER_SEC) return;
  auto stamp = std::make_unique<gint64>(now);
  g_object_set_data_full(G_OBJECT(view), "norvek-last-reload", stamp.release(),
                         [](gpointer p) { std::unique_ptr<gint64>(static_cast<gint64*>(p)); });
  webkit_web_view_reload(view);
}

// The suggested name, reduced to a plain file name: no folders, no hidden files.
std::string safe_file_name(const char* suggested) {
  std::string name = suggested ? suggested : "";
  const auto slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  while (!name.empty() && (name.front() == '.' || name.front() == ' ')) name.erase(0, 1);
  return name.empty() ? std::string("descarga") : name;
}

gboolean on_decide_destination(WebKitDownload* download, const gchar* suggested, gpointer) {
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (!folder) folder = g_get_home_dir();
  g_mkdir_with_parents(folder, 0755);
  const std::string name = safe_file_name(suggested);
  const auto dot = name.find_last_of('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string extension = stem.size() == name.size() ? "" : name.substr(dot);
  // Never overwrite: "ventas.xlsx" then "ventas (1).xlsx", as browsers do.
  GCharPtr path(g_build_filename(folder, name.c_str(), nullptr));
  for (int n = 1; g_file_test(path.get(), G_FILE_TEST_EXISTS) && n < 1000; ++n) {
    const std::string numbered = stem + " (" + std::to_string(n) + ")" + extension;
    path.reset(g_build_filename(folder, numbered.c_str(), nullptr));
  }
  GCharPtr uri(g_filename_to_uri(path.get(), nullptr, nullptr));
  if (uri) webkit_download_set_destination(download, uri.get());
  return TRUE;
}

}  // namespace

AddressRoute route_of(const char* uri, const std::string& scheme) {
  if (!uri || !*uri) return AddressRoute::kInside;  // window.open('')
  const GCharPtr found = scheme_of(uri);
  if (!found) return AddressRoute::kRefused;
  const std::string_view name(found.get());
  if (name == scheme || name == "about" || name == "blob" || name == "data") {
    return AddressRoute::kInside;
  }
  // Dropped files and script addresses never navigate a window of the shell.
  if (name == "file" || name == "javascript") return AddressRoute::kRefused;
  return AddressRoute::kOutside;
}

void install_window_policy(WebKitWebView* view, const WindowPolicy& policy) {
  auto owned = std::make_unique<WindowPolicy>(policy);
  gpointer data = owned.get();
  g_object_set_data_full(G_OBJECT(view), "norvek-window-policy", owned.release(), [](gpointer p) {
    std::unique_ptr<WindowPolicy>(static_cast<WindowPolicy*>(p));
  });
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), data);
  g_signal_connect(view, "create", G_CALLBACK(on_create), data);
  g_signal_connect(view, "close", G_CALLBACK(on_close), data);
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission), data);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), data);
}

void install_download_handling(WebKitWebContext* context) {
  g_signal_connect(context, "download-started",
                   G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer) {
                     g_signal_connect(download, "decide-destination",
                                      G_CALLBACK(on_decide_destination), nullptr);
                   }),
                   nullptr);
}

}  // namespace norvek::platform
