// One open serial port with its own thread, so that slow writes (a receipt at 9600 baud takes
// seconds) never hold up the window. Writes run in the order they were asked for; each result
// comes back on the main loop. Closing never waits for the thread: a write in progress is
// cancelled, every unanswered write is answered, and the thread ends on its own.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/gtk/serial_device.hpp"
#include "shell/serial_protocol.hpp"

namespace norvek::platform {

class PortWorker {
 public:
  // Receives nullopt once the bytes are on the line, else the refusal; called on the main loop,
  // exactly once per accepted write.
  using Done = std::function<void(std::optional<serial::Failure> failure)>;

  PortWorker(std::unique_ptr<SerialDevice> device, int baud_rate);
  ~PortWorker();
  PortWorker(const PortWorker&) = delete;
  PortWorker& operator=(const PortWorker&) = delete;

  // Queues the bytes; refused at once (and `done` never called) when the port already holds
  // as much as it may.
  std::optional<serial::Failure> write(std::string bytes, Done done);

 private:
  struct Shared;
  static void run(const std::shared_ptr<Shared>& shared);

  std::shared_ptr<Shared> shared_;
};

// Runs `work` on the main loop (from any thread).
void post_to_main_loop(std::function<void()> work);

}  // namespace norvek::platform
