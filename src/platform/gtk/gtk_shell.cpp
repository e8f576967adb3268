// The Linux backend: a GtkApplication whose windows each host a WebKitGTK view of the
// norvek://localhost origin, answered from the compiled-in asset table.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "common/glib_ptr.hpp"
#ifdef NORVEK_TEST_HOOKS
#include "platform/gtk/load_report.hpp"
#endif
#include "platform/gtk/scheme_handler.hpp"
#include "platform/gtk/serial_bridge.hpp"
#include "platform/gtk/spanish_texts.hpp"
#include "platform/gtk/speech_bridge.hpp"
#include "platform/gtk/test_hooks.hpp"
#include "platform/gtk/webrtc_bridge.hpp"
#include "platform/gtk/window_policy.hpp"
#include "platform/platform.hpp"
#include "shell/loopback_url.hpp"

namespace norvek::platform {
namespace {

struct Shell {
  Shell(const AppContext& c, TestHooks h) : context(c), hooks(std::move(h)) {}

  const AppContext& context;
  TestHooks hooks;
  GtkApplication* app = nullptr;
  glib::ObjectPtr<WebKitWebContext> web_context;
  std::unique_ptr<SchemeHandler> scheme;
  std::unique_ptr<SerialBridge> serial;
  std::unique_ptr<SpeechBridge> speech;
  std::unique_ptr<WebrtcBridge> webrtc;
  std::string test_script;
  std::string origin;
};

std::string data_directory(const AppContext& context) {
  glib::CharPtr path(g_build_filename(g_get_user_data_dir(), context.identifier.c_str(), nullptr));
  return path.get();
}

std::string cache_directory(const AppContext& context) {
  glib::CharPtr path(g_build_filename(g_get_user_cache_dir(), context.identifier.c_str(), nullptr));
  return path.get();
}

void on_startup(GApplication*, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  const std::string data_dir = data_directory(shell->context);
  const std::string cache_dir = cache_directory(shell->context);
  // The data directory is set explicitly: local storage lives there and must never move.
  glib::ObjectPtr<WebKitWebsiteDataManager> data_manager(webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr));
  shell->web_context.reset(webkit_web_context_new_with_website_data_manager(data_manager.get()));
  WebKitWebContext* web_context = shell->web_context.get();

  const char* scheme = shell->context.scheme.c_str();
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  webkit_security_manager_register_uri_scheme_as_local(security, scheme);
  shell->scheme = std::make_unique<SchemeHandler>(shell->context.assets, shell->context.host,
                                                  shell->hooks.stall_assets);
  shell->scheme->install(web_context, scheme);

  glib::CharPtr ports_file(g_build_filename(data_dir.c_str(), "serial-ports.json", nullptr));
  shell->serial =
      std::make_unique<SerialBridge>(ports_file.get(), shell->origin, shell->hooks.serial_choice);
  shell->speech = std::make_unique<SpeechBridge>(shell->origin, shell->hooks.speech_wav_dir);
  // A page's microphone track stands for the machine's sound input, which GStreamer opens.
  // libnice's own candidates never pair with a speech service on loopback (the sandbox's).
  const bool loopback =
      shell->hooks.webrtc_loopback || norvek::shell::is_loopback_url(NORVEK_REALTIME_BASE);
  shell->webrtc = std::make_unique<WebrtcBridge>(
      shell->origin,
      shell->hooks.webrtc_microphone.empty() ? "autoaudiosrc" : shell->hooks.webrtc_microphone,
      loopback);
  install_download_handling(web_context);

#ifdef NORVEK_TEST_HOOKS
  if (!shell->hooks.script_path.empty()) {
    gchar* raw = nullptr;
    if (g_file_get_contents(shell->hooks.script_path.c_str(), &raw, nullptr, nullptr)) {
      const glib::CharPtr text(raw);
      shell->test_script = text.get();
    } else {
      std::cerr << "test script not readable: " << shell->hooks.script_path << "\n";
    }
  }
#endif
}

// Test builds: pages may print a line to standard output through "norvekTest".
void install_test_channel(WebKitUserContentManager* manager, const Shell& shell) {
#ifdef NORVEK_TEST_HOOKS
  if (!shell.test_script.empty()) {
    const glib::Owned<WebKitUserScript, webkit_user_script_unref> script(
        webkit_user_script_new(shell.test_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr));
    webkit_user_content_manager_add_script(manager, script.get());
  }
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "norvekTest",
                                                                         nullptr);
  g_signal_connect(
      manager, "script-message-with-reply-received::norvekTest",
      G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                     gpointer) -> gboolean {
        glib::CharPtr text(jsc_value_to_string(value));
        std::printf("norvek-test: %s\n", text.get());
        std::fflush(stdout);
        glib::ObjectPtr<JSCValue> done(jsc_value_new_null(jsc_value_get_context(value)));
        webkit_script_message_reply_return_value(reply, done.get());
        return TRUE;
      }),
      nullptr);
#else
  (void)manager;
  (void)shell;
#endif
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  if (event == WEBKIT_LOAD_STARTED) {
    // A new page in this window: ports the previous page left open are closed and its speech
    // stops, as browsers do.
    shell->serial->release_ports_of(view);
    shell->speech->stop_speech_of(view);
    shell->webrtc->close_connections_of(view);
  }
#ifdef NORVEK_TEST_HOOKS
  if (event == WEBKIT_LOAD_FINISHED && shell->hooks.report_load) report_load(view);
#endif
}

WebKitSettings* make_settings(const Shell& shell) {
  WebKitSettings* settings = webkit_settings_new();
  // The print flow opens its blank window after a backend answer, outside the click.
  webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
  // getUserMedia: the camera for codes and photos, the microphone for the voice assistant. The
  // permission requests are answered in window_policy.cpp.
  webkit_settings_set_enable_media_stream(settings, TRUE);
  webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  // The origin is registered as local, and WebKit then gives each page of a local origin a
  // separate file-like origin unless this is set: the pages' own blob: addresses (a File read
  // with FileReader, the ticket logo) would fail with NotReadableError. The shell never shows
  // file: pages, so this widens nothing else.
  webkit_settings_set_allow_file_access_from_file_urls(settings, TRUE);
  // Pages of forms and lists gain nothing from GPU compositing, while shop computers' graphics
  // drivers are its usual source of blank windows; drawing on the CPU also keeps the process
  // tree about 80 MB smaller.
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, !shell.test_script.empty());
#ifdef NORVEK_TEST_HOOKS
  webkit_settings_set_enable_mock_capture_devices(settings, shell.hooks.mock_capture);
#endif
  return settings;
}

void open_main_window(Shell* shell) {
  const WindowSettings& ws = shell->context.window;
  GtkWidget* window = gtk_application_window_new(shell->app);
  gtk_window_set_title(GTK_WINDOW(window), ws.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), ws.width, ws.height);
  GdkGeometry limits{};
  limits.min_width = ws.min_width;
  limits.min_height = ws.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &limits, GDK_HINT_MIN_SIZE);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(GTK_WINDOW(window), ws.resizable);
  gtk_window_set_decorated(GTK_WINDOW(window), ws.decorations);

  const GdkRGBA background{ws.background_red, ws.background_green, ws.background_blue, 1.0};
  glib::ObjectPtr<GtkCssProvider> css(gtk_css_provider_new());
  glib::CharPtr rule(g_strdup_printf("window { background-color: rgb(%d,%d,%d); }",
                                     static_cast<int>(ws.background_red * 255 + 0.5),
                                     static_cast<int>(ws.background_green * 255 + 0.5),
                                     static_cast<int>(ws.background_blue * 255 + 0.5)));
  gtk_css_provider_load_from_data(css.get(), rule.get(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window),
                                 GTK_STYLE_PROVIDER(css.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

  glib::ObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  glib::ObjectPtr<WebKitSettings> settings(make_settings(*shell));
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context",
                                            shell->web_context.get(), "user-content-manager",
                                            content.get(), "settings", settings.get(), nullptr));
  webkit_web_view_set_background_color(view, &background);
  shell->serial->attach(view);
  shell->speech->attach(view);
  shell->webrtc->attach(view);
  install_test_channel(content.get(), *shell);
  install_window_policy(view, WindowPolicy{shell->origin, shell->context.window.title,
                                           shell->hooks.record_hand_offs});
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), shell);
  g_signal_connect(view, "destroy", G_CALLBACK(+[](GtkWidget* widget, gpointer data) {
                     auto* shell = static_cast<Shell*>(data);
                     shell->serial->release_ports_of(WEBKIT_WEB_VIEW(widget));
                     shell->speech->stop_speech_of(WEBKIT_WEB_VIEW(widget));
                     shell->webrtc->close_connections_of(WEBKIT_WEB_VIEW(widget));
                   }),
                   shell);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));

  std::string start = shell->origin + "/" + ws.start_page;
  if (!shell->hooks.start_url.empty()) start = shell->hooks.start_url;
  webkit_web_view_load_uri(view, start.c_str());
  gtk_widget_show_all(window);
  gtk_window_present(GTK_WINDOW(window));
}

}  // namespace

int run(const AppContext& context) {
  use_spanish_texts();
  // GTK gives no reason when it cannot start; the missing display is what it checks.
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = gdk_get_display_arg_name();
    std::cerr << "error al iniciar Norvek Pro Desktop: cannot open display"
              << (display ? std::string(": ") + display : std::string()) << "\n";
    return 101;
  }
  // The icon the package installs in the hicolor theme, named after the application.
  gtk_window_set_default_icon_name(context.identifier.c_str());
  Shell shell{context, TestHooks::from_environment()};
  shell.origin = context.scheme + "://" + context.host;
  // A second launch hands over to the running process, which opens one more window: both
  // windows then share local storage live.
  glib::ObjectPtr<GtkApplication> app(
      gtk_application_new(context.identifier.c_str(), G_APPLICATION_DEFAULT_FLAGS));
  shell.app = app.get();
  g_signal_connect(app.get(), "startup", G_CALLBACK(on_startup), &shell);
  g_signal_connect(app.get(), "activate", G_CALLBACK(+[](GApplication*, gpointer data) {
                     open_main_window(static_cast<Shell*>(data));
                   }),
                   &shell);
  GError* raw_error = nullptr;
  if (!g_application_register(G_APPLICATION(app.get()), nullptr, &raw_error)) {
    glib::ErrorPtr error(raw_error);
    std::cerr << "error al iniciar Norvek Pro Desktop: " << error->message << "\n";
    return 101;
  }
  const int status = g_application_run(G_APPLICATION(app.get()), 0, nullptr);
  shell.serial.reset();
  shell.speech.reset();
  shell.webrtc.reset();
  return status;
}

}  // namespace norvek::platform
