// A GLib main loop running on a thread of its own, for code that needs one away from the
// window's (or the server's) threads: GStreamer bus watches, promise replies, timers.
#pragma once

#include <glib.h>

#include <functional>
#include <thread>

#include "common/glib_ptr.hpp"

namespace norvek::webrtc {

class MainLoopThread {
 public:
  MainLoopThread();
  ~MainLoopThread();
  MainLoopThread(const MainLoopThread&) = delete;
  MainLoopThread& operator=(const MainLoopThread&) = delete;

  GMainContext* context() const { return context_.get(); }
  // Runs `task` on the loop's thread, later (never inline, so callers may hold their locks).
  void post(std::function<void()> task) const;
  // Runs `task` every `period_ms` until the loop ends; returns nothing to cancel: the owner of
  // the state it touches outlives the loop.
  void every(unsigned period_ms, std::function<void()> task) const;

 private:
  glib::ContextPtr context_;
  glib::LoopPtr loop_;
  std::thread thread_;
};

// Runs `task` on `context` later; the context's loop must be running.
void post_to(GMainContext* context, std::function<void()> task);

}  // namespace norvek::webrtc
