/*
 * Carries out the page's serial port calls on the main loop. on_message() parses each relayed
 * message and handle() sends it on to list, choose, open, write, close or forget a port. A path
 * has to be in the store, where authorise() puts it once it is chosen, before open() accepts it;
 * open() then gives out a number by which writes and closes find the port in open_. Replies are
 * shared pointers, because the chooser and a port's worker keep them until the result is known.
 */
#include "platform/gtk/serial_bridge.hpp"

#include <algorithm>
#include <utility>

#include "common/glib_ptr.hpp"
#include "platform/gtk/page_bridge.hpp"
#include "platform/gtk/serial_device.hpp"

// The page's script and the relay, embedded by serial_bridge_js.S.
extern "C" const char norvek_serial_bridge_js[];
extern "C" const char norvek_serial_relay_js[];

namespace norvek::platform {

namespace {

// The relay's script world: page scripts and frames have no way into it.
constexpr const char* kRelayWorld = "norvek-serial";
constexpr const char* kViewKey = "norvek-serial-view";

// The mask keeps the low 16 bits, so the result is four digits and fits the buffer: 1027 gives
// "0403", and -1 would give "FFFF".
std::string hex4(int value) {
  char text[8];
  g_snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value) & 0xFFFFu);
  return text;
}

}  // namespace

// The pending answer to one page call; answers with an error if dropped unanswered.
class ScriptReply : public BridgeReply {
 public:
  ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : BridgeReply(reply, context,
                    serial::failure_answer(
                        {"AbortError", "La operación con el puerto serial se interrumpió."})) {}
  void fail(const serial::Failure& failure) { send(serial::failure_answer(failure)); }
};

// The state of one open dialog; chooser_ is set only while a choice is pending. `ports` stays in
// the order of the list's rows, since the selected row's index is used to look up the path.
struct SerialBridge::Chooser {
  GtkWidget* dialog = nullptr;
  GtkWidget* list = nullptr;
  std::vector<SerialPortInfo> ports;
  Reply reply;
};

SerialBridge::SerialBridge(std::string store_file, std::string page_origin, std::string test_choice)
    : store_(std::move(store_file)),
      page_origin_(std::move(page_origin)),
      test_choice_(std::move(test_choice)) {}

// The shared back-pointer is cleared first, so a write result that reaches the main loop later
// finds no bridge to touch. Such a result can still answer the page, because its callback holds
// the reply itself.
SerialBridge::~SerialBridge() {
  *self_ = nullptr;
  if (chooser_ && chooser_->dialog) {
    // chooser_ is emptied before the widget is destroyed, so the "destroy" handler finds nothing
    // to answer. The reply dropped with it sends its own AbortError.
    GtkWidget* dialog = std::exchange(chooser_->dialog, nullptr);
    chooser_.reset();
    gtk_widget_destroy(dialog);
  }
}

// The signal gets the bridge as a bare pointer, so the bridge must outlive the connection.
void SerialBridge::attach(WebKitWebView* view) {
  install_bridge(
      view,
      {norvek_serial_bridge_js, norvek_serial_relay_js, kRelayWorld, "norvekSerial", kViewKey},
      G_CALLBACK(on_message), this);
}

// Erasing an entry destroys its PortWorker, which cancels the write in progress and answers the
// queued ones. The view is only compared, and erase() returns the next entry, so the loop stays
// valid.
void SerialBridge::release_ports_of(WebKitWebView* view) {
  for (auto it = open_.begin(); it != open_.end();) {
    it = it->second.owner == view ? open_.erase(it) : std::next(it);
  }
}

gboolean SerialBridge::on_message(WebKitUserContentManager* manager, JSCValue* message,
                                  WebKitScriptMessageReply* reply, gpointer self) {
  auto* bridge = static_cast<SerialBridge*>(self);
  // Made before anything is parsed, so the page gets an answer on whichever path the request
  // leaves this function.
  auto answer = std::make_shared<ScriptReply>(reply, jsc_value_get_context(message));
  // The relay names the origin of the document it runs in, which the page cannot change.
  const RelayedRequest relayed = read_relayed_request(manager, message, kViewKey);
  serial::Request request = serial::parse_request(relayed.request, relayed.origin,
                                                  relayed.window_address, bridge->page_origin_);
  bridge->handle(relayed.view, std::move(request), answer);
  // TRUE tells WebKit that the reply is taken care of, even when it is sent long after this
  // handler returns.
  return TRUE;
}

void SerialBridge::handle(WebKitWebView* view, serial::Request request, const Reply& reply) {
  if (const auto* failure = std::get_if<serial::Failure>(&request)) {
    reply->fail(*failure);
  } else if (std::holds_alternative<serial::ListPorts>(request)) {
    std::vector<serial::PortDescription> present;
    // A port whose device file is missing is left out of the answer but stays in the store, so it
    // is listed again once the device is back.
    for (const auto& port : store_.ports()) {
      if (g_file_test(port.path.c_str(), G_FILE_TEST_EXISTS)) present.push_back(port);
    }
    reply->send(serial::list_answer(present));
  } else if (std::holds_alternative<serial::RequestPort>(request)) {
    request_port(view, reply);
  } else if (const auto* open_request = std::get_if<serial::OpenPort>(&request)) {
    open(view, *open_request, reply);
  } else if (auto* write_request = std::get_if<serial::WritePort>(&request)) {
    write(std::move(*write_request), reply);
  } else if (const auto* close = std::get_if<serial::ClosePort>(&request)) {
    // Never waits for the port's thread: a stuck write is cancelled and answered.
    open_.erase(close->handle);
    // An unknown handle erases nothing and gets the same answer, so closing a port twice is not an
    // error.
    reply->send(serial::done_answer());
  } else if (const auto* forget = std::get_if<serial::ForgetPort>(&request)) {
    // Open ports on the path are closed before the permission goes, so none stays usable after it
    // is forgotten.
    for (auto it = open_.begin(); it != open_.end();) {
      it = it->second.path == forget->path ? open_.erase(it) : std::next(it);
    }
    store_.forget(forget->path);
    reply->send(serial::done_answer());
  }
}

// The checks run from cheap to costly: permission, then a port already open here, then the device
// itself. No handle is used up when one of them fails.
void SerialBridge::open(WebKitWebView* view, const serial::OpenPort& request, const Reply& reply) {
  if (!store_.find(request.path)) {
    reply->fail(serial::failures::not_authorised());
    return;
  }
  // open_ holds the ports of all views, so a path opened by one window is refused to another as
  // well.
  for (const auto& [handle, port] : open_) {
    if (port.path == request.path) {
      reply->fail(serial::failures::already_open());
      return;
    }
  }
  std::string error;
  auto device = SerialDevice::open(request.path, request.settings, error);
  if (!device) {
    reply->fail(serial::failures::open_failed(request.path, error));
    return;
  }
  // Handles count up from 1 and are not reused, so a late failure from a closed port cannot close
  // a newer port opened on the same path.
  const int handle = next_handle_++;
  open_.emplace(handle, OpenPort{view, request.path,
                                 std::make_unique<PortWorker>(std::move(device),
                                                              request.settings.baud_rate)});
  reply->send(serial::open_answer(handle));
}

void SerialBridge::write(serial::WritePort request, const Reply& reply) {
  const auto it = open_.find(request.handle);
  if (it == open_.end()) {
    reply->fail(serial::failures::not_open());
    return;
  }
  // Length and handle are copied now because the bytes are moved into the worker below and the
  // callback runs after this function has returned.
  const std::size_t length = request.bytes.size();
  const int handle = request.handle;
  std::weak_ptr<SerialBridge*> self = self_;
  auto refused = it->second.worker->write(
      std::move(request.bytes),
      [self, handle, reply, length](std::optional<serial::Failure> failure) {
        // Success needs only the reply, so it is sent even if the bridge has gone meanwhile.
        if (!failure) {
          reply->send(serial::written_answer(length));
          return;
        }
        // The device is gone or stuck: the page must connect again.
        const auto bridge = self.lock();
        // Erasing destroys the worker from within a result it posted. That works because the
        // posted function owns this callback, and the answers to writes still queued are posted in
        // turn rather than run here. If the port is already closed, nothing is erased.
        if (bridge && *bridge && failure->name == "NetworkError") (*bridge)->open_.erase(handle);
        reply->fail(*failure);
      });
  // A refused write was not queued and its callback will not be called, so the answer has to come
  // from here.
  if (refused) reply->fail(*refused);
}

// There is one chooser for the whole bridge, so a request from any view is refused while a dialog
// is open. An empty test choice means that the user is asked.
void SerialBridge::request_port(WebKitWebView* view, const Reply& reply) {
  if (chooser_) {
    reply->fail(serial::failures::chooser_busy());
    return;
  }
  if (test_choice_ == "-") {
    reply->fail(serial::failures::no_port_chosen());
  } else if (!test_choice_.empty()) {
    authorise(test_choice_, reply);
  } else {
    show_chooser(view, reply);
  }
}

// Builds the dialog and returns without waiting; the reply stays in chooser_ until
// chooser_answered() runs from one of the signals below.
void SerialBridge::show_chooser(WebKitWebView* view, const Reply& reply) {
  chooser_ = std::make_unique<Chooser>();
  chooser_->ports = list_serial_ports();
  chooser_->reply = reply;
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  // For a widget that is not inside a window, GTK returns the topmost ancestor, which need not be
  // a window, hence the check before the cast.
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
  // The list box wraps each label in a row of its own, so row 0 is ports[0], row 1 is ports[1] and
  // so on.
  for (const auto& port : chooser_->ports) {
    std::string text = port.description + "  (" + port.path + ")";
    if (port.usb_vendor_id) {
      // Vendor 1027 with product 24577 reads "USB 0403:6001"; an unknown product shows as 0000.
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
  // With no ports there is nothing to accept, so only cancelling stays possible.
  gtk_dialog_set_response_sensitive(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT,
                                    !chooser_->ports.empty());

  // Activating a row, by double click or Enter, counts as pressing the connect button.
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
                     // chooser_answered() also destroys the dialog, but it has emptied chooser_ by
                     // then, so this test fails and the page is not answered twice.
                     if (bridge->chooser_ && bridge->chooser_->dialog == widget) {
                       // Cleared so that chooser_answered() does not destroy a widget that is
                       // already being destroyed.
                       bridge->chooser_->dialog = nullptr;
                       bridge->chooser_answered(GTK_RESPONSE_CANCEL);
                     }
                   }),
                   this);
  gtk_widget_show_all(dialog);
}

void SerialBridge::chooser_answered(int response) {
  if (!chooser_) return;
  // Taken out of the member first: the "destroy" signal raised below then finds no chooser, and a
  // new request can open another.
  std::unique_ptr<Chooser> chooser = std::move(chooser_);
  int index = -1;
  if (response == GTK_RESPONSE_ACCEPT && chooser->list) {
    // The selection is read before the dialog is destroyed, because the list goes with it. Any
    // response other than accept leaves the index at -1 and ends as no port chosen.
    if (GtkListBoxRow* row = gtk_list_box_get_selected_row(GTK_LIST_BOX(chooser->list))) {
      index = gtk_list_box_row_get_index(row);
    }
  }
  if (chooser->dialog) gtk_widget_destroy(chooser->dialog);
  if (index < 0 || static_cast<size_t>(index) >= chooser->ports.size()) {
    chooser->reply->fail(serial::failures::no_port_chosen());
  } else {
    authorise(chooser->ports[static_cast<size_t>(index)].path, chooser->reply);
  }
}

void SerialBridge::authorise(const std::string& path, const Reply& reply) {
  const SerialPortInfo info = describe_serial_port(path);
  glib::CharPtr base(g_path_get_basename(path.c_str()));
  // Only a name of the device's own (a USB product) says more than its path.
  const bool named = info.description != path && info.description != base.get();
  // For /dev/ttyUSB0, a description of "/dev/ttyUSB0" or "ttyUSB0" is stored as an empty name,
  // while "USB Serial" is kept. The page is answered with the entry the store returns.
  const auto& port = store_.authorise(serial::PortDescription{
      path, info.usb_vendor_id, info.usb_product_id, named ? info.description : std::string()});
  reply->send(serial::port_answer(port));
}

}  // namespace norvek::platform
