#include "platform/gtk/port_worker.hpp"

#include <glib.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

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

// Owned together by the port and its thread; whichever lets go last frees the device.
struct PortWorker::Shared {
  struct Job {
    std::string bytes;
    Done done;
  };

  Shared(std::unique_ptr<SerialDevice> d, int baud) : device(std::move(d)), baud_rate(baud) {}

  std::unique_ptr<SerialDevice> device;
  const int baud_rate;
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Job> jobs;
  Done current;  // the write on the line, while nobody else has answered it
  std::size_t pending_bytes = 0;
  bool stopping = false;
};

PortWorker::PortWorker(std::unique_ptr<SerialDevice> device, int baud_rate)
    : shared_(std::make_shared<Shared>(std::move(device), baud_rate > 0 ? baud_rate : 9600)) {
  try {
    std::thread([shared = shared_] { run(shared); }).detach();
  } catch (const std::system_error&) {
    // No thread: every write is answered as not sent when the port closes.
    g_warning("could not start the serial port's thread");
  }
}

PortWorker::~PortWorker() {
  std::vector<Done> unanswered;
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->stopping = true;
    if (shared_->current) unanswered.push_back(std::move(shared_->current));
    shared_->current = nullptr;
    for (auto& job : shared_->jobs) unanswered.push_back(std::move(job.done));
    shared_->jobs.clear();
  }
  shared_->device->cancel();
  shared_->wake.notify_one();
  for (auto& done : unanswered) {
    post_to_main_loop([done = std::move(done)] { done(serial::failures::closed_before_sent()); });
  }
}

std::optional<serial::Failure> PortWorker::write(std::string bytes, Done done) {
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (bytes.size() > serial::kMaxPendingBytes - shared_->pending_bytes) {
      return serial::failures::too_much_pending();
    }
    shared_->pending_bytes += bytes.size();
    shared_->jobs.push_back(Shared::Job{std::move(bytes), std::move(done)});
  }
  shared_->wake.notify_one();
  return std::nullopt;
}

void PortWorker::run(const std::shared_ptr<Shared>& shared) {
  for (;;) {
    Shared::Job job;
    {
      std::unique_lock<std::mutex> lock(shared->mutex);
      shared->wake.wait(lock, [&] { return shared->stopping || !shared->jobs.empty(); });
      if (shared->stopping) return;
      job = std::move(shared->jobs.front());
      shared->jobs.pop_front();
      shared->current = std::move(job.done);
    }
    // Twice the time the bytes take on the line (10 bits each), plus slack for the driver.
    const unsigned long line_ms = job.bytes.size() * 10UL * 1000UL / shared->baud_rate;
    const unsigned timeout_ms = static_cast<unsigned>(2 * line_ms + 3000);
    auto error = shared->device->write_all(job.bytes, timeout_ms);
    Done done;
    {
      std::lock_guard<std::mutex> lock(shared->mutex);
      shared->pending_bytes -= job.bytes.size();
      // Closed meanwhile: the port already answered this write.
      if (shared->stopping || !shared->current) return;
      done = std::move(shared->current);
      shared->current = nullptr;
    }
    job.bytes = std::string();
    post_to_main_loop([done = std::move(done), error = std::move(error)] {
      done(error ? std::optional<serial::Failure>(serial::failures::lost(*error)) : std::nullopt);
    });
  }
}

}  // namespace norvek::platform
