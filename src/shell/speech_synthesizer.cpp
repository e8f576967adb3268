#include "shell/speech_synthesizer.hpp"

#include <espeak-ng/speak_lib.h>

#include <utility>

namespace norvek::speech {
namespace {

// What one synthesis collects. Only the worker thread runs the engine, and the engine's
// callback names the caller's data only on chunks that carry events, so it is held here.
struct Collector {
  std::vector<std::int16_t>* samples;
  const std::atomic<bool>* cancelled;
};
thread_local Collector* active = nullptr;

int collect(short* wav, int count, espeak_EVENT*) {
  if (!active) return 0;
  if (active->cancelled->load()) return 1;  // the engine stops this text
  if (wav && count > 0) active->samples->insert(active->samples->end(), wav, wav + count);
  return 0;
}

// The engine, loaded once per process: eSpeak NG cannot be loaded again after it is unloaded,
// so it stays until the process ends. sample_rate stays 0 when it cannot load.
class Engine {
 public:
  Engine() {
    // DONT_EXIT: without its data files the engine would otherwise end the whole program.
    const int rate =
        espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (rate <= 0) return;
    espeak_SetSynthCallback(collect);
    sample_rate_ = rate;
  }
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Sound speak(const SpeechSettings& settings, const std::atomic<bool>& cancelled) {
    Sound sound;
    if (sample_rate_ <= 0) {
      sound.error = "synthesis-unavailable";
      return sound;
    }
    if (espeak_SetVoiceByName(settings.engine_voice.c_str()) != EE_OK) {
      sound.error = "synthesis-unavailable";
      return sound;
    }
    espeak_SetParameter(espeakRATE, settings.words_per_minute, 0);
    espeak_SetParameter(espeakPITCH, settings.pitch, 0);
    espeak_SetParameter(espeakVOLUME, settings.volume, 0);
    Collector collector{&sound.samples, &cancelled};
    active = &collector;
    // Plain text: no SSML flag, so markup in the text is read, never obeyed.
    const espeak_ERROR status = espeak_Synth(settings.text.c_str(), settings.text.size() + 1, 0,
                                             POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
    active = nullptr;
    if (cancelled.load()) {
      sound.samples.clear();
      sound.error = "canceled";
    } else if (status != EE_OK) {
      sound.samples.clear();
      sound.error = "synthesis-failed";
    } else {
      sound.sample_rate = sample_rate_;
    }
    return sound;
  }

 private:
  int sample_rate_ = 0;
};

// The engine's state is global: one text at a time, whichever synthesiser asks.
std::mutex engine_mutex;

Sound speak_with_engine(const SpeechSettings& settings, const std::atomic<bool>& cancelled) {
  std::lock_guard<std::mutex> lock(engine_mutex);
  static Engine engine;
  return engine.speak(settings, cancelled);
}

}  // namespace

SpeechSynthesizer::SpeechSynthesizer() : worker_([this] { run(); }) {}

SpeechSynthesizer::~SpeechSynthesizer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    for (Job& job : jobs_) job.cancelled->store(true);
    if (running_) running_->store(true);
  }
  wake_.notify_all();
  worker_.join();
}

SpeechSynthesizer::CancelFlag SpeechSynthesizer::submit(SpeechSettings settings, Done done) {
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(Job{std::move(settings), std::move(done), cancelled});
  }
  wake_.notify_one();
  return cancelled;
}

void SpeechSynthesizer::run() {
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) break;
      job = std::move(jobs_.front());
      jobs_.pop_front();
      running_ = job.cancelled;
    }
    Sound sound;
    if (job.cancelled->load()) {
      sound.error = "canceled";
    } else {
      sound = speak_with_engine(job.settings, *job.cancelled);
    }
    job.done(std::move(sound));
  }
}

}  // namespace norvek::speech
