#include "platform/gtk/serial_device.hpp"

#include <fcntl.h>
#include <libserialport.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace norvek::platform {
namespace {

struct PortFree {
  void operator()(sp_port* port) const noexcept {
    if (port) sp_free_port(port);
  }
};
using PortPtr = std::unique_ptr<sp_port, PortFree>;

std::string last_serial_error() {
  char* text = sp_last_error_message();
  std::string message = text ? text : "error desconocido";
  sp_free_error_message(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  return message;
}

SerialPortInfo info_of(sp_port* port) {
  SerialPortInfo info;
  info.path = sp_get_port_name(port);
  const char* description = sp_get_port_description(port);
  info.description = description && *description ? description : info.path;
  int vendor = 0;
  int product = 0;
  if (sp_get_port_transport(port) == SP_TRANSPORT_USB &&
      sp_get_port_usb_vid_pid(port, &vendor, &product) == SP_OK) {
    info.usb_vendor_id = vendor;
    info.usb_product_id = product;
  }
  return info;
}

class LibSerialPortDevice final : public SerialDevice {
 public:
  explicit LibSerialPortDevice(PortPtr port) : port_(std::move(port)) {}
  ~LibSerialPortDevice() override { sp_close(port_.get()); }

  std::optional<std::string> write_all(std::string_view bytes, unsigned timeout_ms) override {
    const int written = sp_blocking_write(port_.get(), bytes.data(), bytes.size(), timeout_ms);
    if (written < 0) return "Se perdió la conexión con el puerto serial: " + last_serial_error();
    if (static_cast<size_t>(written) < bytes.size()) {
      return std::string("El puerto serial no aceptó los datos a tiempo.");
    }
    if (sp_drain(port_.get()) != SP_OK) {
      return "Se perdió la conexión con el puerto serial: " + last_serial_error();
    }
    return std::nullopt;
  }

 private:
  PortPtr port_;
};

class TerminalDevice final : public SerialDevice {
 public:
  explicit TerminalDevice(int fd) : fd_(fd) {}
  ~TerminalDevice() override { ::close(fd_); }

  std::optional<std::string> write_all(std::string_view bytes, unsigned timeout_ms) override {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    size_t done = 0;
    while (done < bytes.size()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::string("El puerto serial no aceptó los datos a tiempo.");
      pollfd ready{fd_, POLLOUT, 0};
      const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
      if (polled < 0 && errno == EINTR) continue;
      if (polled < 0 || (ready.revents & (POLLERR | POLLHUP | POLLNVAL))) {
        return std::string(
            "Se perdió la conexión con el puerto serial: el dispositivo ya no "
            "responde.");
      }
      if (polled == 0) continue;
      const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        return std::string("Se perdió la conexión con el puerto serial: ") + std::strerror(errno);
      }
      done += static_cast<size_t>(n);
    }
    return std::nullopt;
  }

 private:
  int fd_;
};

speed_t termios_speed(int baud) {
  switch (baud) {
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    case 230400:
      return B230400;
    default:
      return B0;
  }
}

std::unique_ptr<SerialDevice> open_terminal(const std::string& path,
                                            const SerialLineSettings& settings,
                                            std::string& error) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  auto device = std::make_unique<TerminalDevice>(fd);
  termios line{};
  if (!::isatty(fd) || ::tcgetattr(fd, &line) != 0) {
    error = "no es un puerto serial";
    return nullptr;
  }
  const speed_t speed = termios_speed(settings.baud_rate);
  if (speed == B0) {
    error = "velocidad no admitida";
    return nullptr;
  }
  ::cfmakeraw(&line);
  ::cfsetispeed(&line, speed);
  ::cfsetospeed(&line, speed);
  line.c_cflag |= CLOCAL | CREAD;
  line.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CRTSCTS);
  line.c_cflag |= settings.data_bits == 7 ? CS7 : CS8;
  if (settings.stop_bits == 2) line.c_cflag |= CSTOPB;
  if (settings.parity != "none") line.c_cflag |= PARENB;
  if (settings.parity == "odd") line.c_cflag |= PARODD;
  if (settings.hardware_flow) line.c_cflag |= CRTSCTS;
  if (::tcsetattr(fd, TCSANOW, &line) != 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  return device;
}

}  // namespace

std::vector<SerialPortInfo> list_serial_ports() {
  std::vector<SerialPortInfo> ports;
  sp_port** list = nullptr;
  if (sp_list_ports(&list) != SP_OK) return ports;
  for (sp_port** p = list; *p; ++p) ports.push_back(info_of(*p));
  sp_free_port_list(list);
  return ports;
}

SerialPortInfo describe_serial_port(const std::string& path) {
  sp_port* raw = nullptr;
  if (sp_get_port_by_name(path.c_str(), &raw) != SP_OK) return SerialPortInfo{path, path, {}, {}};
  PortPtr port(raw);
  return info_of(port.get());
}

std::unique_ptr<SerialDevice> SerialDevice::open(const std::string& path,
                                                 const SerialLineSettings& settings,
                                                 std::string& error) {
  sp_port* raw = nullptr;
  if (sp_get_port_by_name(path.c_str(), &raw) != SP_OK) {
    // Not a device libserialport enumerates: a pseudo-terminal or a symbolic name.
    return open_terminal(path, settings, error);
  }
  PortPtr port(raw);
  if (sp_open(port.get(), SP_MODE_READ_WRITE) != SP_OK) {
    error = last_serial_error();
    return nullptr;
  }
  const sp_parity parity = settings.parity == "even"  ? SP_PARITY_EVEN
                           : settings.parity == "odd" ? SP_PARITY_ODD
                                                      : SP_PARITY_NONE;
  if (sp_set_baudrate(port.get(), settings.baud_rate) != SP_OK ||
      sp_set_bits(port.get(), settings.data_bits) != SP_OK ||
      sp_set_stopbits(port.get(), settings.stop_bits) != SP_OK ||
      sp_set_parity(port.get(), parity) != SP_OK ||
      sp_set_flowcontrol(port.get(), settings.hardware_flow ? SP_FLOWCONTROL_RTSCTS
                                                            : SP_FLOWCONTROL_NONE) != SP_OK) {
    error = last_serial_error();
    sp_close(port.get());
    return nullptr;
  }
  return std::make_unique<LibSerialPortDevice>(std::move(port));
}

}  // namespace norvek::platform
