// navigator.serial for the webview: the page script (serial_bridge.js) talks to this class over
// the "norvekSerial" script-message channel. Ports a person authorised in the chooser are
// remembered in a small JSON file of the data directory.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gtk/port_worker.hpp"

namespace norvek::platform {

class ScriptReply;

class SerialBridge {
 public:
  // `page_origin` is the only origin allowed to use ports ("norvek://localhost").
  // `test_choice` (test builds) answers the chooser: a device path, or "-" to cancel.
  SerialBridge(std::string store_file, std::string page_origin, std::string test_choice);
  ~SerialBridge();
  SerialBridge(const SerialBridge&) = delete;
  SerialBridge& operator=(const SerialBridge&) = delete;

  // Injects the page script and listens on the view's content manager.
  void attach(WebKitWebView* view);
  // Closes every port the view's page opened (it navigated away or closed).
  void release_ports_of(WebKitWebView* view);

 private:
  struct Authorised {
    std::string path;
    std::optional<int> usb_vendor_id;
    std::optional<int> usb_product_id;
  };
  struct OpenPort {
    WebKitWebView* owner;
    std::string path;
    std::unique_ptr<PortWorker> worker;
  };
  struct Chooser;

  static gboolean on_message(WebKitUserContentManager* manager, JSCValue* message,
                             WebKitScriptMessageReply* reply, gpointer self);
  void handle(WebKitWebView* view, const std::string& request, std::unique_ptr<ScriptReply> reply);
  void request_port(WebKitWebView* view, std::unique_ptr<ScriptReply> reply);
  void show_chooser(WebKitWebView* view, std::unique_ptr<ScriptReply> reply);
  void chooser_answered(int response);
  void authorise(const std::string& path, ScriptReply& reply);

  void load();
  void save() const;
  std::string port_json(const Authorised& port) const;
  const Authorised* find_authorised(const std::string& path) const;

  std::string store_file_;
  std::string page_origin_;
  std::string test_choice_;
  std::vector<Authorised> authorised_;
  std::map<int, OpenPort> open_;
  int next_handle_ = 1;
  std::unique_ptr<Chooser> chooser_;
};

}  // namespace norvek::platform
