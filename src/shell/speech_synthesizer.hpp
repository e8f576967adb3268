// Spanish text to sound with eSpeak NG, off the caller's thread. The engine keeps global state,
// so a worker thread synthesises one text at a time, in the order asked; the engine is loaded on
// the first text, so a window that never speaks never pays for it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shell/speech_protocol.hpp"

namespace norvek::speech {

struct Sound {
  int sample_rate = 0;                // mono, signed 16-bit samples
  std::vector<std::int16_t> samples;  // empty with an error
  std::string error;  // empty, or "canceled", "synthesis-unavailable", "synthesis-failed"
};

class SpeechSynthesizer {
 public:
  using Done = std::function<void(Sound)>;  // called on the worker thread
  using CancelFlag = std::shared_ptr<std::atomic<bool>>;

  SpeechSynthesizer();
  ~SpeechSynthesizer();  // cancels what is queued or running, then joins
  SpeechSynthesizer(const SpeechSynthesizer&) = delete;
  SpeechSynthesizer& operator=(const SpeechSynthesizer&) = delete;

  // Queues a text; setting the returned flag cancels it (it then ends with "canceled").
  CancelFlag submit(SpeechSettings settings, Done done);

 private:
  struct Job {
    SpeechSettings settings;
    Done done;
    CancelFlag cancelled;
  };
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  CancelFlag running_;  // the text being synthesised
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace norvek::speech
