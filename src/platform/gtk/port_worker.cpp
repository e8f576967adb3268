#include "platform/gtk/port_worker.hpp"

#include <glib.h>

namespace norvek::platform {

void post_to_main_loop(std::function<void()> work) {
  using Work = std::function<void()>;
  auto boxed = std::make_unique<Work>(std::move(work));
  // Always deferred (never run in place), so a caller inside the loop is not re-entered.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<Work*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed.release(), [](gpointer data) { std::unique_ptr<Work>(static_cast<Work*>(data)); });
}

PortWorker::PortWorker(std::unique_ptr<SerialDevice> device, int baud_rate)
    : device_(std::move(device)), baud_rate_(baud_rate > 0 ? baud_rate : 9600) {
  thread_ = std::thread([this] { loop(); });
}

PortWorker::~PortWorker() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
  for (auto& job : jobs_) {
    post_to_main_loop([done = std::move(job.done)] {
      done(std::string("El puerto serial se cerró antes de enviar los datos."));
    });
  }
}

void PortWorker::write(std::string bytes, Done done) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(Job{std::move(bytes), std::move(done)});
  }
  wake_.notify_one();
}

void PortWorker::loop() {
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // Twice the time the bytes take on the line (10 bits each), plus slack for the driver.
    const unsigned long line_ms = job.bytes.size() * 10UL * 1000UL / baud_rate_;
    const unsigned timeout_ms = static_cast<unsigned>(2 * line_ms + 3000);
    auto error = device_->write_all(job.bytes, timeout_ms);
    post_to_main_loop([done = std::move(job.done), error = std::move(error)]() mutable {
      done(std::move(error));
    });
  }
}

}  // namespace norvek::platform
