// Serial ports of this machine: enumeration through libserialport, and an open port that
// writes whole buffers. Terminals libserialport does not recognise (pseudo-terminals of
// virtual ports, such as a network print bridge) are driven through termios instead.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvek::platform {

struct SerialPortInfo {
  std::string path;  // e.g. /dev/ttyUSB0
  std::string description;
  std::optional<int> usb_vendor_id;
  std::optional<int> usb_product_id;
};

struct SerialLineSettings {
  int baud_rate = 9600;
  int data_bits = 8;
  int stop_bits = 1;
  std::string parity = "none";  // none, even, odd
  bool hardware_flow = false;
};

std::vector<SerialPortInfo> list_serial_ports();
// What is known of one port; a port libserialport does not know gets its path as description.
SerialPortInfo describe_serial_port(const std::string& path);

class SerialDevice {
 public:
  virtual ~SerialDevice() = default;
  // Hands every byte to the port; an error text (Spanish, for the page) when it cannot.
  virtual std::optional<std::string> write_all(std::string_view bytes, unsigned timeout_ms) = 0;

  static std::unique_ptr<SerialDevice> open(const std::string& path,
                                            const SerialLineSettings& settings, std::string& error);
};

}  // namespace norvek::platform
