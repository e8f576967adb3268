#include "platform/gtk/serial_bridge.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>

#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/serial_device.hpp"

// The page script, embedded by serial_bridge_js.S.
extern "C" const char norvek_serial_bridge_js[];

namespace norvek::platform {

using nlohmann::json;

namespace {

constexpr const char* kNoPortChosen = "No port selected by the user.";

std::string to_json_text(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string hex4(int value) {
  char text[8];
  g_snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value) & 0xFFFFu);
  return text;
}

}  // namespace

// The pending answer to one page call; answers with an error if dropped unanswered.
class ScriptReply {
 public:
  ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))) {}
  ~ScriptReply() {
    fail("AbortError", "La operación con el puerto serial se interrumpió.");
    webkit_script_message_reply_unref(reply_);
  }
  ScriptReply(const ScriptReply&) = delete;
  ScriptReply& operator=(const ScriptReply&) = delete;

  void ok(json value = json::object()) {
    value["ok"] = true;
    send(value);
  }
  void fail(const std::string& name, const std::string& message) {
    send(json{{"ok", false}, {"name", name}, {"message", message}});
  }

 private:
  void send(const json& value) {
    if (answered_) return;
    answered_ = true;
    const std::string text = to_json_text(value);
    GObjectPtr<JSCValue> result(jsc_value_new_from_json(context_.get(), text.c_str()));
    webkit_script_message_reply_return_value(reply_, result.get());
  }

  WebKitScriptMessageReply* reply_;
  GObjectPtr<JSCContext> context_;
  bool answered_ = false;
};

struct SerialBridge::Chooser {
  GtkWidget* dialog = nullptr;
  GtkWidget* list = nullptr;
  std::vector<SerialPortInfo> ports;
  std::unique_ptr<ScriptReply> reply;
};

SerialBridge::SerialBridge(std::string store_file, std::string page_origin, std::string test_choice)
    : store_file_(std::move(store_file)),
      page_origin_(std::move(page_origin)),
      test_choice_(std::move(test_choice)) {
  load();
}

SerialBridge::~SerialBridge() {
  if (chooser_ && chooser_->dialog) {
    GtkWidget* dialog = std::exchange(chooser_->dialog, nullptr);
    chooser_.reset();
    gtk_widget_destroy(dialog);
  }
}

void SerialBridge::attach(WebKitWebView* view) {
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  g_object_set_data(G_OBJECT(manager), "norvek-serial-view", view);
  WebKitUserScript* script =
      webkit_user_script_new(norvek_serial_bridge_js, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "norvekSerial",
                                                                         nullptr);
  g_signal_connect(manager, "script-message-with-reply-received::norvekSerial",
                   G_CALLBACK(on_message), this);
}

void SerialBridge::release_ports_of(WebKitWebView* view) {
  for (auto it = open_.begin(); it != open_.end();) {
    it = it->second.owner == view ? open_.erase(it) : std::next(it);
  }
}

gboolean SerialBridge::on_message(WebKitUserContentManager* manager, JSCValue* message,
                                  WebKitScriptMessageReply* reply, gpointer self) {
  auto* bridge = static_cast<SerialBridge*>(self);
  auto answer = std::make_unique<ScriptReply>(reply, jsc_value_get_context(message));
  auto* view =
      static_cast<WebKitWebView*>(g_object_get_data(G_OBJECT(manager), "norvek-serial-view"));
  GCharPtr text(jsc_value_to_json(message, 0));
  if (!view || !text) {
    answer->fail("TypeError", "Mensaje serial no válido.");
    return TRUE;
  }
  bridge->handle(view, text.get(), std::move(answer));
  return TRUE;
}

void SerialBridge::handle(WebKitWebView* view, const std::string& request,
                          std::unique_ptr<ScriptReply> reply) {
  // Serial ports are for the shop's own pages only, never for an outside page.
  const char* uri = webkit_web_view_get_uri(view);
  const std::string prefix = page_origin_ + "/";
  if (!uri || std::string_view(uri).substr(0, prefix.size()) != prefix) {
    reply->fail("SecurityError", "Esta página no puede usar puertos seriales.");
    return;
  }
  const json message = json::parse(request, nullptr, false);
  if (!message.is_object() || !message.contains("op") || !message["op"].is_string()) {
    reply->fail("TypeError", "Mensaje serial no válido.");
    return;
  }
  const std::string op = message["op"];
  const auto text_of = [&](const char* key) {
    const auto it = message.find(key);
    return it != message.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  const auto int_of = [&](const char* key, int fallback) {
    const auto it = message.find(key);
    return it != message.end() && it->is_number_integer() ? it->get<int>() : fallback;
  };

  if (op == "list") {
    json ports = json::array();
    for (const auto& port : authorised_) {
      if (g_file_test(port.path.c_str(), G_FILE_TEST_EXISTS))
        ports.push_back(json::parse(port_json(port)));
    }
    reply->ok({{"ports", ports}});
  } else if (op == "request") {
    request_port(view, std::move(reply));
  } else if (op == "open") {
    const std::string path = text_of("port");
    if (!find_authorised(path)) {
      reply->fail("NotFoundError", "El puerto serial no está autorizado.");
      return;
    }
    for (const auto& [handle, port] : open_) {
      if (port.path == path) {
        reply->fail("InvalidStateError", "The port is already open.");
        return;
      }
    }
    SerialLineSettings settings;
    settings.baud_rate = int_of("baudRate", 0);
    settings.data_bits = int_of("dataBits", 8);
    settings.stop_bits = int_of("stopBits", 1);
    settings.parity = text_of("parity").empty() ? "none" : text_of("parity");
    settings.hardware_flow = text_of("flowControl") == "hardware";
    if (settings.baud_rate <= 0 || (settings.data_bits != 7 && settings.data_bits != 8) ||
        (settings.stop_bits != 1 && settings.stop_bits != 2) ||
        (settings.parity != "none" && settings.parity != "even" && settings.parity != "odd")) {
      reply->fail("TypeError", "Configuración del puerto serial no válida.");
      return;
    }
    std::string error;
    auto device = SerialDevice::open(path, settings, error);
    if (!device) {
      reply->fail("NetworkError", "No se pudo abrir el puerto serial " + path + ": " + error);
      return;
    }
    const int handle = next_handle_++;
    open_.emplace(
        handle,
        OpenPort{view, path, std::make_unique<PortWorker>(std::move(device), settings.baud_rate)});
    reply->ok({{"handle", handle}});
  } else if (op == "write") {
    const int handle = int_of("handle", 0);
    const auto it = open_.find(handle);
    if (it == open_.end()) {
      reply->fail("InvalidStateError", "La impresora web no está conectada.");
      return;
    }
    const std::string data = text_of("data");
    gsize length = 0;
    std::unique_ptr<guchar, GFree> bytes(g_base64_decode(data.c_str(), &length));
    std::shared_ptr<ScriptReply> pending(std::move(reply));
    it->second.worker->write(std::string(reinterpret_cast<const char*>(bytes.get()), length),
                             [this, handle, pending, length](std::optional<std::string> error) {
                               if (error) {
                                 // The device is gone or stuck: the page must connect again.
                                 open_.erase(handle);
                                 pending->fail("NetworkError", *error);
                               } else {
                                 pending->ok({{"written", length}});
                               }
                             });
  } else if (op == "close") {
    open_.erase(int_of("handle", 0));
    reply->ok();
  } else if (op == "forget") {
    const std::string path = text_of("port");
    for (auto it = open_.begin(); it != open_.end();) {
      it = it->second.path == path ? open_.erase(it) : std::next(it);
    }
    authorised_.erase(std::remove_if(authorised_.begin(), authorised_.end(),
                                     [&](const Authorised& a) { return a.path == path; }),
                      authorised_.end());
    save();
    reply->ok();
  } else {
    reply->fail("NotSupportedError", "Operación serial desconocida.");
  }
}

void SerialBridge::request_port(WebKitWebView* view, std::unique_ptr<ScriptReply> reply) {
  if (chooser_) {
    reply->fail("InvalidStateError", "Ya hay una selección de puerto en curso.");
    return;
  }
  if (test_choice_ == "-") {
    reply->fail("NotFoundError", kNoPortChosen);
  } else if (!test_choice_.empty()) {
    authorise(test_choice_, *reply);
  } else {
    show_chooser(view, std::move(reply));
  }
}

void SerialBridge::show_chooser(WebKitWebView* view, std::unique_ptr<ScriptReply> reply) {
  chooser_ = std::make_unique<Chooser>();
  chooser_->ports = list_serial_ports();
  chooser_->reply = std::move(reply);
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GtkWindow* parent = gtk_widget_is_toplevel(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
  GtkWidget* dialog = gtk_dialog_new_with_buttons(
      "Conectar a un puerto serial", parent,
      static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), "_Cancelar",
      GTK_RESPONSE_CANCEL, "C_onectar", GTK_RESPONSE_ACCEPT, nullptr);
  chooser_->dialog = dialog;
  gtk_window_set_default_size(GTK_WINDOW(dialog), 460, 320);
  GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
  gtk_container_set_border_width(GTK_CONTAINER(content), 12);
  gtk_box_set_spacing(GTK_BOX(content), 8);
  GtkWidget* label = gtk_label_new(
      chooser_->ports.empty()
          ? "No se encontró ningún puerto serial. Conecta o empareja la impresora y vuelve a "
            "intentarlo."
          : "Norvek Pro quiere conectarse a un puerto serial. Elige el de la impresora:");
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_box_pack_start(GTK_BOX(content), label, FALSE, FALSE, 0);

  GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER,
                                 GTK_POLICY_AUTOMATIC);
  GtkWidget* list = gtk_list_box_new();
  chooser_->list = list;
  for (const auto& port : chooser_->ports) {
    std::string text = port.description + "  (" + port.path + ")";
    if (port.usb_vendor_id) {
      text += "  · USB " + hex4(*port.usb_vendor_id) + ":" + hex4(port.usb_product_id.value_or(0));
    }
    GtkWidget* row_label = gtk_label_new(text.c_str());
    gtk_label_set_xalign(GTK_LABEL(row_label), 0);
    gtk_widget_set_margin_top(row_label, 6);
    gtk_widget_set_margin_bottom(row_label, 6);
    gtk_widget_set_margin_start(row_label, 6);
    gtk_container_add(GTK_CONTAINER(list), row_label);
  }
  if (GtkListBoxRow* first = gtk_list_box_get_row_at_index(GTK_LIST_BOX(list), 0)) {
    gtk_list_box_select_row(GTK_LIST_BOX(list), first);
  }
  gtk_container_add(GTK_CONTAINER(scroller), list);
  gtk_box_pack_start(GTK_BOX(content), scroller, TRUE, TRUE, 0);
  gtk_dialog_set_response_sensitive(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT,
                                    !chooser_->ports.empty());

  g_signal_connect(list, "row-activated", G_CALLBACK(+[](GtkListBox*, GtkListBoxRow*, gpointer d) {
                     gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_ACCEPT);
                   }),
                   dialog);
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog*, int response, gpointer self) {
                     static_cast<SerialBridge*>(self)->chooser_answered(response);
                   }),
                   this);
  // Closing the page's window closes the dialog too: count that as a cancel.
  g_signal_connect(dialog, "destroy", G_CALLBACK(+[](GtkWidget* widget, gpointer self) {
                     auto* bridge = static_cast<SerialBridge*>(self);
                     if (bridge->chooser_ && bridge->chooser_->dialog == widget) {
                       bridge->chooser_->dialog = nullptr;
                       bridge->chooser_answered(GTK_RESPONSE_CANCEL);
                     }
                   }),
                   this);
  gtk_widget_show_all(dialog);
}

void SerialBridge::chooser_answered(int response) {
  if (!chooser_) return;
  std::unique_ptr<Chooser> chooser = std::move(chooser_);
  int index = -1;
  if (response == GTK_RESPONSE_ACCEPT && chooser->list) {
    if (GtkListBoxRow* row = gtk_list_box_get_selected_row(GTK_LIST_BOX(chooser->list))) {
      index = gtk_list_box_row_get_index(row);
    }
  }
  if (chooser->dialog) gtk_widget_destroy(chooser->dialog);
  if (index < 0 || static_cast<size_t>(index) >= chooser->ports.size()) {
    chooser->reply->fail("NotFoundError", kNoPortChosen);
  } else {
    authorise(chooser->ports[static_cast<size_t>(index)].path, *chooser->reply);
  }
}

void SerialBridge::authorise(const std::string& path, ScriptReply& reply) {
  const SerialPortInfo info = describe_serial_port(path);
  auto it = std::find_if(authorised_.begin(), authorised_.end(),
                         [&](const Authorised& a) { return a.path == path; });
  if (it == authorised_.end()) {
    authorised_.push_back(Authorised{path, info.usb_vendor_id, info.usb_product_id});
    it = std::prev(authorised_.end());
  } else if (info.usb_vendor_id) {
    it->usb_vendor_id = info.usb_vendor_id;
    it->usb_product_id = info.usb_product_id;
  }
  save();
  reply.ok({{"port", json::parse(port_json(*it))}});
}

std::string SerialBridge::port_json(const Authorised& port) const {
  json value{{"port", port.path}};
  if (port.usb_vendor_id) value["usbVendorId"] = *port.usb_vendor_id;
  if (port.usb_product_id) value["usbProductId"] = *port.usb_product_id;
  return to_json_text(value);
}

const SerialBridge::Authorised* SerialBridge::find_authorised(const std::string& path) const {
  for (const auto& port : authorised_) {
    if (port.path == path) return &port;
  }
  return nullptr;
}

void SerialBridge::load() {
  gchar* raw = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(store_file_.c_str(), &raw, &length, nullptr)) return;
  GCharPtr contents(raw);
  // A damaged file only forgets the authorisations; the person authorises again.
  const json stored = json::parse(contents.get(), contents.get() + length, nullptr, false);
  if (!stored.is_object() || !stored.contains("ports") || !stored["ports"].is_array()) return;
  for (const auto& entry : stored["ports"]) {
    if (!entry.is_object() || !entry.contains("path") || !entry["path"].is_string()) continue;
    Authorised port{entry["path"].get<std::string>(), {}, {}};
    if (entry.contains("usbVendorId") && entry["usbVendorId"].is_number_integer()) {
      port.usb_vendor_id = entry["usbVendorId"].get<int>();
    }
    if (entry.contains("usbProductId") && entry["usbProductId"].is_number_integer()) {
      port.usb_product_id = entry["usbProductId"].get<int>();
    }
    if (!find_authorised(port.path)) authorised_.push_back(std::move(port));
  }
}

void SerialBridge::save() const {
  json ports = json::array();
  for (const auto& port : authorised_) {
    json entry{{"path", port.path}};
    if (port.usb_vendor_id) entry["usbVendorId"] = *port.usb_vendor_id;
    if (port.usb_product_id) entry["usbProductId"] = *port.usb_product_id;
    ports.push_back(std::move(entry));
  }
  GCharPtr folder(g_path_get_dirname(store_file_.c_str()));
  g_mkdir_with_parents(folder.get(), 0700);
  const std::string text = json{{"ports", ports}}.dump(2) + "\n";
  if (!g_file_set_contents(store_file_.c_str(), text.c_str(), static_cast<gssize>(text.size()),
                           nullptr)) {
    g_warning("could not save the authorised serial ports to %s", store_file_.c_str());
  }
}

}  // namespace norvek::platform
