#include "platform/gtk/window_policy.hpp"

#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "common/glib_ptr.hpp"
#include "shell/crash_recovery.hpp"
#include "shell/download_name.hpp"
#include "shell/link_policy.hpp"
#include "shell/permission_policy.hpp"

namespace norvek::platform {
namespace {

constexpr char kStateKey[] = "norvek-window-policy";

// One per web view: its policy and its crash history.
struct ViewState {
  explicit ViewState(const WindowPolicy& p) : policy(p) {}
  // The timer holds a bare pointer to the view, so it must not outlive this state, which goes away
  // with the view.
  ~ViewState() {
    if (pending_reload != 0) g_source_remove(pending_reload);
  }
  ViewState(const ViewState&) = delete;
  ViewState& operator=(const ViewState&) = delete;

  WindowPolicy policy;
  CrashBackoff backoff;
  // The GLib source id of the waiting reload; 0 means none, as GLib never gives out 0.
  guint pending_reload = 0;
};

ViewState& state_of(gpointer data) { return *static_cast<ViewState*>(data); }

// Prints a line such as "norvek-test: refused" followed by the address, flushed at once so that a
// test reading the pipe sees it. Other builds compile this to nothing.
void record(const WindowPolicy& policy, const char* what, const char* uri) {
#ifdef NORVEK_TEST_HOOKS
  if (policy.record_hand_offs) {
    std::printf("norvek-test: %s %s\n", what, uri);
    std::fflush(stdout);
  }
#else
  (void)policy;
  (void)what;
  (void)uri;
#endif
}

void hand_off(WebKitWebView* view, const char* uri, const WindowPolicy& policy) {
  if (policy.record_hand_offs) {
    record(policy, "hand-off", uri);
    return;
  }
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GtkWindow* parent = gtk_widget_is_toplevel(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
  GError* raw = nullptr;
  if (!gtk_show_uri_on_window(parent, uri, GDK_CURRENT_TIME, &raw)) {
    glib::ErrorPtr error(raw);
    g_warning("could not open %s on the desktop: %s", uri, error->message);
  }
}

// Applies the verdict; TRUE when the webview must not go on by itself.
gboolean apply(WebKitWebView* view, WebKitPolicyDecision* decision, NavigationVerdict verdict,
               const char* uri, const WindowPolicy& policy) {
  switch (verdict) {
    case NavigationVerdict::kLoad:
      return FALSE;
    case NavigationVerdict::kHandOff:
      hand_off(view, uri, policy);
      break;
    case NavigationVerdict::kRefuse:
      record(policy, "refused", uri);
      break;
    case NavigationVerdict::kDownload:
      record(policy, "download", uri);
      // Keeps the link's own file name, which a download of the address alone would lose.
      webkit_policy_decision_download(decision);
      return TRUE;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

NavigationRequest describe(WebKitNavigationAction* action, bool new_window, const char* uri) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* method = webkit_uri_request_get_http_method(request);
  NavigationRequest described;
  described.uri = uri ? uri : "";
  described.new_window = new_window;
  // WebKitGTK does not say here whether the page or one of its frames navigates: both count as
  // the page, so an outside frame needs a click as well.
  described.main_frame = true;
  described.user_gesture = webkit_navigation_action_is_user_gesture(action);
  // Any method but GET counts, so POST gives true; a missing method gives false.
  described.sends_body = method && std::strcmp(method, "GET") != 0;
  return described;
}

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  const WindowPolicy& policy = state_of(data).policy;
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    const char* uri =
        webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
    // The navigation step keeps outside pages out; a page of another origin never replaces ours.
    if (webkit_response_policy_decision_is_main_frame_main_resource(response) &&
        route_of(uri ? uri : "", policy.origin) != AddressRoute::kInside) {
      record(policy, "refused", uri);
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    // A blob or data document replacing a whole window would run as the shop: it is saved.
    if (webkit_response_policy_decision_is_main_frame_main_resource(response) &&
        is_page_made_document(uri ? uri : "")) {
      record(policy, "download", uri);
      webkit_policy_decision_download(decision);
      return TRUE;
    }
    if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
      webkit_policy_decision_download(decision);
      return TRUE;
    }
    return FALSE;
  }
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  return apply(view, decision, decide_navigation(describe(action, new_window, uri), policy.origin),
               uri, policy);
}

// Runs on each title change, and once directly from on_ready_to_show for the title the page
// already has. An empty title falls back to the policy's own.
void on_popup_title(WebKitWebView* view, GParamSpec*, gpointer data) {
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  if (!gtk_widget_is_toplevel(toplevel)) return;
  const char* title = webkit_web_view_get_title(view);
  gtk_window_set_title(GTK_WINDOW(toplevel),
                       title && *title ? title : state_of(data).policy.popup_title.c_str());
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
  // Each side falls back by itself: a popup that asks only for a width of 400 opens at 400 by 640.
  gtk_window_set_default_size(GTK_WINDOW(window), geometry.width > 0 ? geometry.width : 820,
                              geometry.height > 0 ? geometry.height : 640);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  // Must follow gtk_container_add, since on_popup_title does nothing while the view has no window.
  on_popup_title(view, nullptr, data);
  g_signal_connect(view, "notify::title", G_CALLBACK(on_popup_title), data);
  gtk_widget_show_all(window);
}

GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer data) {
  const WindowPolicy& policy = state_of(data).policy;
  // window.open() comes here without a new-window decision first: decide it the same way.
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  switch (decide_navigation(describe(action, true, uri), policy.origin)) {
    case NavigationVerdict::kLoad:
      break;
    case NavigationVerdict::kHandOff:
      hand_off(view, uri, policy);
      return nullptr;
    case NavigationVerdict::kRefuse:
      record(policy, "refused", uri);
      return nullptr;
    case NavigationVerdict::kDownload:
      record(policy, "download", uri);
      glib::ObjectPtr<WebKitDownload>(webkit_web_view_download_uri(view, uri));
      return nullptr;
  }
  // A scriptable window of the same page family: window.open('') gets its document, and its
  // print() runs the print dialog (WebKit's default for the print signal).
  GtkWidget* popup = webkit_web_view_new_with_related_view(view);
  install_window_policy(WEBKIT_WEB_VIEW(popup), policy);
  g_signal_connect(popup, "ready-to-show", G_CALLBACK(on_ready_to_show),
                   g_object_get_data(G_OBJECT(popup), kStateKey));
  return popup;
}

void on_close(WebKitWebView* view, gpointer) {
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  // Closes the whole window around the view, or just the view if it was never placed in one.
  gtk_widget_destroy(gtk_widget_is_toplevel(toplevel) ? toplevel : GTK_WIDGET(view));
}

// Stricter than the route alone: the scheme must match the origin's as well. A view without an
// address belongs to nobody.
bool belongs_to(const char* uri, const std::string& origin) {
  return uri && route_of(uri, origin) == AddressRoute::kInside &&
         scheme_of(uri) == scheme_of(origin);
}

PermissionKind kind_of(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    return webkit_user_media_permission_is_for_display_device(
               WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request))
               ? PermissionKind::kDisplayCapture
               : PermissionKind::kUserMedia;
  }
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return PermissionKind::kNotifications;
  if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) return PermissionKind::kDeviceInfo;
  return PermissionKind::kOther;
}

gboolean on_permission(WebKitWebView* view, WebKitPermissionRequest* request, gpointer data) {
  // WebKitGTK does not say which frame asks, only the page. A frame of another origin reaches
  // this point only if the page delegates the camera or microphone to it (an `allow`
  // attribute), which the shop's pages never do: WebKit refuses it earlier otherwise.
  const char* uri = webkit_web_view_get_uri(view);
  if (allow_permission(kind_of(request), uri ? uri : "", state_of(data).policy.origin)) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

// navigator.permissions.query for the camera and microphone gives the answer a request would
// get, by the asking document's own origin.
gboolean on_query_permission_state(WebKitWebView*, WebKitPermissionStateQuery* query,
                                   gpointer data) {
  WebKitSecurityOrigin* asking = webkit_permission_state_query_get_security_origin(query);
  glib::CharPtr origin(asking ? webkit_security_origin_to_string(asking) : nullptr);
  const PermissionQueryAnswer answer =
      answer_permission_query(webkit_permission_state_query_get_name(query),
                              origin ? origin.get() : "", state_of(data).policy.origin);
  if (!answer.answered) return FALSE;
  webkit_permission_state_query_finish(
      query, answer.granted ? WEBKIT_PERMISSION_STATE_GRANTED : WEBKIT_PERMISSION_STATE_DENIED);
  return TRUE;
}

const char* reason_text(WebKitWebProcessTerminationReason reason) {
  return reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "superó el límite de memoria"
                                                            : "se detuvo por un fallo";
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                               gpointer data) {
  // The program ended the process itself, so this is no crash and must not count towards giving
  // up.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  ViewState& state = state_of(data);
  // A new crash replaces the waiting reload, so at most one timer is pending per view.
  if (state.pending_reload != 0) {
    g_source_remove(state.pending_reload);
    state.pending_reload = 0;
  }
  const CrashBackoff::Step step = state.backoff.on_crash(CrashBackoff::Clock::now());
  const char* current = webkit_web_view_get_uri(view);
  if (step.give_up) {
    // The retry opens the page that kept failing if it is one of ours, else the start page.
    const std::string retry =
        belongs_to(current, state.policy.origin) ? std::string(current) : state.policy.origin + "/";
    const std::string html = crash_page_html(retry, reason_text(reason), step.crashes);
    // Based on the shell's origin: other pages may not link to it, as it is registered local.
    const std::string base = state.policy.origin + "/";
    webkit_web_view_load_alternate_html(view, html.c_str(), retry.c_str(), base.c_str());
    return;
  }
  const auto pause = static_cast<guint>(step.pause.count());
  // The view is passed without a reference; ~ViewState removes the timer if the view goes first.
  state.pending_reload = g_timeout_add(
      pause,
      [](gpointer self) -> gboolean {
        auto* view = WEBKIT_WEB_VIEW(self);
        auto* state = static_cast<ViewState*>(g_object_get_data(G_OBJECT(view), kStateKey));
        // Returning G_SOURCE_REMOVE ends this source, so its id is forgotten first; otherwise the
        // next crash or the destructor would try to remove a timer that no longer exists.
        if (state) state->pending_reload = 0;
        webkit_web_view_reload(view);
        return G_SOURCE_REMOVE;
      },
      view);
}

gboolean on_decide_destination(WebKitDownload* download, const gchar* suggested, gpointer) {
  const std::string folder =
      download_folder(g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD), g_get_home_dir());
  g_mkdir_with_parents(folder.c_str(), 0755);
  const std::string name = safe_download_name(suggested ? suggested : "");
  // Never overwrite: "ventas.xlsx" then "ventas (1).xlsx", as browsers do.
  glib::CharPtr path(g_build_filename(folder.c_str(), name.c_str(), nullptr));
  for (int n = 1; g_file_test(path.get(), G_FILE_TEST_EXISTS) && n < 1000; ++n) {
    path.reset(g_build_filename(folder.c_str(), numbered_download_name(name, n).c_str(), nullptr));
  }
  glib::CharPtr uri(g_filename_to_uri(path.get(), nullptr, nullptr));
  if (uri) webkit_download_set_destination(download, uri.get());
  return TRUE;
}

}  // namespace

void install_window_policy(WebKitWebView* view, const WindowPolicy& policy) {
  auto owned = std::make_unique<ViewState>(policy);
  gpointer data = owned.get();
  g_object_set_data_full(G_OBJECT(view), kStateKey, owned.release(), [](gpointer p) {
    std::unique_ptr<ViewState>(static_cast<ViewState*>(p));
  });
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), data);
  g_signal_connect(view, "create", G_CALLBACK(on_create), data);
  g_signal_connect(view, "close", G_CALLBACK(on_close), data);
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission), data);
  g_signal_connect(view, "query-permission-state", G_CALLBACK(on_query_permission_state), data);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), data);
}

void install_download_handling(WebKitWebContext* context) {
  // Connected on the context, so it covers downloads from each view that uses it, popups included.
  // The plus sign turns the lambda into the plain function pointer that G_CALLBACK can cast.
  g_signal_connect(context, "download-started",
                   G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer) {
                     g_signal_connect(download, "decide-destination",
                                      G_CALLBACK(on_decide_destination), nullptr);
                   }),
                   nullptr);
}

}  // namespace norvek::platform
