/*
 * Lists the machine's serial ports and opens one as a SerialDevice. SerialDevice::open tries
 * libserialport first and falls back to plain termios; either way the caller gets a device whose
 * write_some never blocks. write_all repeats write_some, sleeps in poll while the port is full,
 * then waits for the output to drain, all against one deadline. cancel() may come from another
 * thread: it sets a flag and signals an eventfd that these waits also watch. The derived classes
 * close the port, the base class only the eventfd.
 */
#include "platform/gtk/serial_device.hpp"

#include <fcntl.h>
#include <libserialport.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>

namespace norvek::platform {
namespace {

// Frees the port structure but does not close the port, so code that has opened one must call
// sp_close before the pointer goes.
struct PortFree {
  void operator()(sp_port* port) const noexcept {
    if (port) sp_free_port(port);
  }
};
using PortPtr = std::unique_ptr<sp_port, PortFree>;

// The library's text is copied before it is freed. Trailing line breaks are dropped so that the
// message can stand inside a sentence.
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
  // Only USB ports have these ids; for others, or when the query fails, both optionals stay empty
  // rather than holding 0.
  if (sp_get_port_transport(port) == SP_TRANSPORT_USB &&
      sp_get_port_usb_vid_pid(port, &vendor, &product) == SP_OK) {
    info.usb_vendor_id = vendor;
    info.usb_product_id = product;
  }
  return info;
}

class LibSerialPortDevice final : public SerialDevice {
 public:
  LibSerialPortDevice(PortPtr port, int fd) : SerialDevice(fd), port_(std::move(port)) {}
  ~LibSerialPortDevice() override {
    // After a cancel the unsent bytes are thrown away; after a normal end they are left alone. The
    // flush needs the port still open, and port_ frees the structure only after this body has run.
    if (cancelled()) sp_flush(port_.get(), SP_BUF_OUTPUT);
    sp_close(port_.get());
  }

 protected:
  long write_some(const char* data, std::size_t size) override {
    const int written = static_cast<int>(sp_nonblocking_write(port_.get(), data, size));
    if (written >= 0) return written;
    // write_all builds its message from errno, so a failure that left it at 0 is given a generic
    // I/O error instead of a text that says "success".
    if (errno == 0) errno = EIO;
    return -1;
  }
  long output_waiting() override {
    // Error codes are negative; they count as nothing waiting, so the drain loop in write_all
    // ends.
    return std::max(0, static_cast<int>(sp_output_waiting(port_.get())));
  }

 private:
  PortPtr port_;
};

// Keeps the base output_waiting(), which returns 0, so write_all finishes here as soon as the
// kernel has taken the last byte.
class TerminalDevice final : public SerialDevice {
 public:
  explicit TerminalDevice(int fd) : SerialDevice(fd) {}
  ~TerminalDevice() override {
    if (cancelled()) ::tcflush(fd(), TCOFLUSH);
    ::close(fd());
  }

 protected:
  long write_some(const char* data, std::size_t size) override {
    const ssize_t written = ::write(fd(), data, size);
    // A full buffer is not a failure: 0 sends write_all to wait_writable.
    if (written < 0 && errno == EAGAIN) return 0;
    return written;
  }
};

// B0 stands for "not supported". As a real line speed it would mean hang up, so open_terminal must
// reject it before applying the settings.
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
  // O_NOCTTY keeps the port from becoming the process's controlling terminal. O_NONBLOCK is what
  // lets write_some return when the port is full, so that timeouts and cancels work.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  // The device owns the descriptor from here on, so each early return below also closes it.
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
  // CLOCAL ignores the modem status lines, so a device that raises no carrier can still be used.
  line.c_cflag |= CLOCAL | CREAD;
  // Cleared first because the port keeps settings from earlier use and the lines below only add
  // bits. The CS8 that cfmakeraw sets would also swallow CS7: OR-ing the two still gives 8 bits.
  line.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CRTSCTS);
  line.c_cflag |= settings.data_bits == 7 ? CS7 : CS8;
  if (settings.stop_bits == 2) line.c_cflag |= CSTOPB;
  if (settings.parity != "none") line.c_cflag |= PARENB;
  // Odd parity needs both flags; PARENB alone means even.
  if (settings.parity == "odd") line.c_cflag |= PARODD;
  if (settings.hardware_flow) line.c_cflag |= CRTSCTS;
  if (::tcsetattr(fd, TCSANOW, &line) != 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  return device;
}

}  // namespace

SerialDevice::SerialDevice(int fd) : fd_(fd), wake_fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

SerialDevice::~SerialDevice() {
  if (wake_fd_ >= 0) ::close(wake_fd_);
}

// The flag is set before the signal, so a thread woken by the eventfd already sees it. The eventfd
// is never read back, so it stays readable and later waits return at once too.
void SerialDevice::cancel() noexcept {
  cancelled_.store(true);
  if (wake_fd_ >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(wake_fd_, &one, sizeof one);
  }
}

SerialDevice::Wait SerialDevice::wait_writable(int timeout_ms) {
  pollfd ready[2] = {{fd_, POLLOUT, 0}, {wake_fd_, POLLIN, 0}};
  // Short slices, so that a cancel is seen even if the wake-up could not be created.
  const int polled = ::poll(ready, 2, std::min(timeout_ms, 250));
  // Checked before the poll result, so a cancel wins over an error or timeout that arrives with
  // it.
  if (cancelled()) return Wait::kCancelled;
  // An interrupted poll counts as a timeout; write_all then checks its own deadline and tries
  // again.
  if (polled < 0) return errno == EINTR ? Wait::kTimeout : Wait::kFailed;
  if (polled == 0) return Wait::kTimeout;
  if (ready[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return Wait::kFailed;
  return Wait::kReady;
}

// poll serves as a sleep that cancel() can cut short.
bool SerialDevice::sleep_unless_cancelled(int milliseconds) {
  pollfd wake{wake_fd_, POLLIN, 0};
  ::poll(&wake, 1, milliseconds);
  return !cancelled();
}

// The deadline covers both sending and draining. For example, with 100 bytes and a port that takes
// 60, the next write starts at offset 60 with 40 left; if that returns 0, the loop waits and tries
// again. The time is checked only when no bytes were taken, so even a timeout of 0 gets one
// attempt.
std::optional<std::string> SerialDevice::write_all(std::string_view bytes, unsigned timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  const auto left_ms = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                 std::chrono::steady_clock::now())
        .count();
  };
  const std::string closed = serial::failures::closed_before_sent().message;
  const std::string late = "El puerto serial no aceptó los datos a tiempo.";
  std::size_t done = 0;
  while (done < bytes.size()) {
    if (cancelled()) return closed;
    const long written = write_some(bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno != EINTR) {
      return std::string("Se perdió la conexión con el puerto serial: ") + std::strerror(errno);
    }
    if (written > 0) {
      done += static_cast<std::size_t>(written);
      continue;
    }
    const auto left = left_ms();
    if (left <= 0) return late;
    switch (wait_writable(static_cast<int>(std::min<long long>(left, INT_MAX)))) {
      case Wait::kCancelled:
        return closed;
      case Wait::kFailed:
        return std::string(
            "Se perdió la conexión con el puerto serial: el dispositivo ya no responde.");
      case Wait::kReady:
      // A timeout here may be just one slice of at most 250 ms, so it leads to another attempt,
      // not to an error.
      case Wait::kTimeout:
        break;
    }
  }
  // Done only once the port has put every byte on the line.
  while (output_waiting() > 0) {
    if (left_ms() <= 0) return late;
    if (!sleep_unless_cancelled(20)) return closed;
  }
  return std::nullopt;
}

std::vector<SerialPortInfo> list_serial_ports() {
  std::vector<SerialPortInfo> ports;
  sp_port** list = nullptr;
  // A failed enumeration looks the same to the caller as a machine without ports.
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
  // If opening fails there is nothing to close; PortPtr just frees the structure. After it
  // succeeds, each failure path below has to call sp_close itself.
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
    // Read before sp_close, which could change the last error.
    error = last_serial_error();
    sp_close(port.get());
    return nullptr;
  }
  int fd = -1;
  // The base class polls this descriptor to learn when the port can take more; libserialport still
  // owns it.
  if (sp_get_port_handle(port.get(), &fd) != SP_OK || fd < 0) {
    error = last_serial_error();
    sp_close(port.get());
    return nullptr;
  }
  return std::make_unique<LibSerialPortDevice>(std::move(port), fd);
}

}  // namespace norvek::platform
