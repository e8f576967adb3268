// One open serial port with its own thread, so that slow writes (a receipt at 9600 baud takes
// seconds) never hold up the window. Writes run in the order they were asked for; each result
// comes back on the main loop.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/gtk/serial_device.hpp"

namespace norvek::platform {

class PortWorker {
 public:
  // Receives nullopt on success, else the error text; called on the main loop.
  using Done = std::function<void(std::optional<std::string> error)>;

  PortWorker(std::unique_ptr<SerialDevice> device, int baud_rate);
  ~PortWorker();
  PortWorker(const PortWorker&) = delete;
  PortWorker& operator=(const PortWorker&) = delete;

  void write(std::string bytes, Done done);

 private:
  struct Job {
    std::string bytes;
    Done done;
  };
  void loop();

  std::unique_ptr<SerialDevice> device_;
  int baud_rate_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

// Runs `work` on the main loop (from any thread).
void post_to_main_loop(std::function<void()> work);

}  // namespace norvek::platform
