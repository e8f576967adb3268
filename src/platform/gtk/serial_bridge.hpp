// navigator.serial for the webview. The page's script (serial_bridge.js) runs in the top frame
// and posts each request to its own window; a relay (bridge_relay.js) in a script world
// of its own, also in the top frame only, is the one holder of the "norvekSerial" channel to
// this class and passes on only what the window's own page posted. Frames of other origins
// never see the channel. Requests are checked by the platform-neutral serial protocol.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gtk/port_worker.hpp"
#include "shell/serial_port_store.hpp"
#include "shell/serial_protocol.hpp"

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

  // Injects the page script and the relay, and listens on the view's content manager.
  void attach(WebKitWebView* view);
  // Closes every port the view's page opened (it navigated away or closed).
  void release_ports_of(WebKitWebView* view);

 private:
  struct OpenPort {
    WebKitWebView* owner;
    std::string path;
    std::unique_ptr<PortWorker> worker;
  };
  struct Chooser;
  using Reply = std::shared_ptr<ScriptReply>;

  static gboolean on_message(WebKitUserContentManager* manager, JSCValue* message,
                             WebKitScriptMessageReply* reply, gpointer self);
  void handle(WebKitWebView* view, serial::Request request, const Reply& reply);
  void open(WebKitWebView* view, const serial::OpenPort& request, const Reply& reply);
  void write(serial::WritePort request, const Reply& reply);
  void request_port(WebKitWebView* view, const Reply& reply);
  void show_chooser(WebKitWebView* view, const Reply& reply);
  void chooser_answered(int response);
  void authorise(const std::string& path, const Reply& reply);

  serial::SerialPortStore store_;
  std::string page_origin_;
  std::string test_choice_;
  std::map<int, OpenPort> open_;
  int next_handle_ = 1;
  std::unique_ptr<Chooser> chooser_;
  // Answers that arrive from a port's thread after the bridge is gone are dropped.
  std::shared_ptr<SerialBridge*> self_ = std::make_shared<SerialBridge*>(this);
};

}  // namespace norvek::platform
