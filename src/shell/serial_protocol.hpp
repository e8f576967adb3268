// The messages between the page's navigator.serial and the shell's serial ports, independent of
// the webview: each operation is parsed and checked here (sender origin, line settings, sizes)
// before any platform code sees it, and every answer the page receives is written here.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace norvek::serial {

// One write may carry at most this many bytes (a receipt with its logo is a few kilobytes).
constexpr std::size_t kMaxWriteBytes = std::size_t{1} << 20;
// Bytes a port may hold waiting for a slow or stuck printer before new writes are refused.
constexpr std::size_t kMaxPendingBytes = std::size_t{4} << 20;

struct LineSettings {
  int baud_rate = 9600;
  int data_bits = 8;
  int stop_bits = 1;
  std::string parity = "none";  // none, even, odd
  bool hardware_flow = false;
};

// A port a person authorised in the chooser, as the page sees it.
struct PortDescription {
  std::string path;  // e.g. /dev/ttyUSB0
  std::optional<int> usb_vendor_id;
  std::optional<int> usb_product_id;
  std::string name;  // the device's own name when it has one (a USB product), else empty
};

// A refusal as the page receives it: a standard DOMException name and a Spanish message.
struct Failure {
  std::string name;
  std::string message;
};

struct ListPorts {};
struct RequestPort {};
struct OpenPort {
  std::string path;
  LineSettings settings;
};
struct WritePort {
  int handle = 0;
  std::string bytes;
};
struct ClosePort {
  int handle = 0;
};
struct ForgetPort {
  std::string path;
};

using Request =
    std::variant<Failure, ListPorts, RequestPort, OpenPort, WritePort, ClosePort, ForgetPort>;

// `message` is the JSON text the page sent; `sender_origin` the origin the sending frame
// reported, `view_uri` the address the window shows. Both must belong to `page_origin`.
Request parse_request(std::string_view message, std::string_view sender_origin,
                      std::string_view view_uri, std::string_view page_origin);

// "scheme://host[:port]" of an absolute address, or empty when it has none.
std::string origin_of(std::string_view uri);

// Answers, as JSON text.
std::string failure_answer(const Failure& failure);
std::string done_answer();
std::string list_answer(const std::vector<PortDescription>& ports);
std::string port_answer(const PortDescription& port);
std::string open_answer(int handle);
std::string written_answer(std::size_t bytes);

// The refusals the platform side gives, worded once for every backend.
namespace failures {
Failure not_authorised();
Failure already_open();
Failure not_open();
Failure open_failed(std::string_view path, std::string_view reason);
Failure lost(std::string_view reason);
Failure no_port_chosen();
Failure chooser_busy();
Failure closed_before_sent();
Failure too_large();
Failure too_much_pending();
}  // namespace failures

}  // namespace norvek::serial
