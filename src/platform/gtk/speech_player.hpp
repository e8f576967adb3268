// Plays one synthesised text through GStreamer (the desktop's sound server or ALSA, whichever
// the machine has), on GStreamer's own threads: the window's thread only starts and stops it.
#pragma once

#include <gst/gst.h>

#include <functional>
#include <memory>
#include <string>

#include "shell/speech_synthesizer.hpp"

namespace norvek::platform {

class SpeechPlayer {
 public:
  // Called once, on the main thread: an empty error when the sound has ended, else
  // "audio-hardware". The player may be destroyed from inside it.
  using Finished = std::function<void(const std::string& error)>;

  // `wav_path` (test builds) writes the sound to that file instead of playing it.
  // nullptr when the pipeline cannot be built (no GStreamer or no sound output).
  static std::unique_ptr<SpeechPlayer> create(const speech::Sound& sound,
                                              const std::string& wav_path, Finished finished);
  // Only create() builds players; the key keeps the constructor its own.
  class Key {
    Key() = default;
    friend class SpeechPlayer;
  };
  SpeechPlayer(Key, GstElement* pipeline, Finished finished);
  ~SpeechPlayer();
  SpeechPlayer(const SpeechPlayer&) = delete;
  SpeechPlayer& operator=(const SpeechPlayer&) = delete;

  bool start();
  void pause();
  void resume();

 private:
  static gboolean on_bus_message(GstBus* bus, GstMessage* message, gpointer self);

  GstElement* pipeline_;
  Finished finished_;
  guint bus_watch_ = 0;
};

}  // namespace norvek::platform
