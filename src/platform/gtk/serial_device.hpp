// Serial ports of this machine: enumeration through libserialport, and an open port that
// writes whole buffers. Terminals libserialport does not recognise (pseudo-terminals of
// virtual ports, such as a network print bridge) are driven through termios instead.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/serial_protocol.hpp"

namespace norvek::platform {

struct SerialPortInfo {
  std::string path;  // e.g. /dev/ttyUSB0
  std::string description;
  std::optional<int> usb_vendor_id;
  std::optional<int> usb_product_id;
};

using SerialLineSettings = serial::LineSettings;

std::vector<SerialPortInfo> list_serial_ports();
// What is known of one port; a port libserialport does not know gets its path as description.
SerialPortInfo describe_serial_port(const std::string& path);

class SerialDevice {
 public:
  virtual ~SerialDevice();
  SerialDevice(const SerialDevice&) = delete;
  SerialDevice& operator=(const SerialDevice&) = delete;

  // Hands every byte to the port; an error text (Spanish, for the page) when it cannot, when
  // `timeout_ms` passes, or when cancel() is called.
  std::optional<std::string> write_all(std::string_view bytes, unsigned timeout_ms);
  // From any thread: a write in progress gives up at once, as does every later one, and what
  // the port still holds is discarded when it closes.
  void cancel() noexcept;

  static std::unique_ptr<SerialDevice> open(const std::string& path,
                                            const SerialLineSettings& settings, std::string& error);

 protected:
  explicit SerialDevice(int fd);
  // One non-blocking write: bytes taken, 0 when the port is full, -1 with errno on failure.
  virtual long write_some(const char* data, std::size_t size) = 0;
  // Bytes handed over but not yet on the line (0 when the port cannot tell).
  virtual long output_waiting() { return 0; }
  bool cancelled() const noexcept { return cancelled_.load(); }
  int fd() const noexcept { return fd_; }

 private:
  // Waits until the port takes bytes, the wake-up is signalled or `timeout_ms` passes.
  enum class Wait { kReady, kCancelled, kTimeout, kFailed };
  Wait wait_writable(int timeout_ms);
  bool sleep_unless_cancelled(int milliseconds);

  int fd_;
  int wake_fd_;
  std::atomic<bool> cancelled_{false};
};

}  // namespace norvek::platform
