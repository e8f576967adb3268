// Plays one synthesised text through GStreamer (the desktop's sound server or ALSA, whichever
// the machine has), on GStreamer's own threads: the window's thread only starts and stops it.
#pragma once

#include <gst/gst.h>

#include <functional>
#include <memory>
#include <string>

#include "common/glib_ptr.hpp"
#include "shell/speech_synthesizer.hpp"

namespace norvek::platform {

class SpeechPlayer {
 public:
  // Called once, on the main thread: an empty error when the sound has ended, else
  // "audio-hardware". The player may be destroyed from inside it.
  using Finished = std::function<void(const std::string& error)>;
  // Called once, on the main thread, when the sound starts.
  using Started = std::function<void()>;

  // Loads GStreamer, which may first scan its plug-ins for seconds: called off the window's
  // thread before the first sound is played. True when it is usable.
  static bool prepare();

  // `wav_path` (test builds) writes the sound to that file instead of playing it.
  // nullptr when the pipeline cannot be built (no GStreamer or no sound output).
  static std::unique_ptr<SpeechPlayer> create(const speech::Sound& sound,
                                              const std::string& wav_path, Started started,
                                              Finished finished);
  // Only create() builds players; the key keeps the constructor its own.
  class Key {
    Key() = default;
    friend class SpeechPlayer;
  };
  SpeechPlayer(Key, glib::ObjectPtr<GstElement> pipeline, Started started, Finished finished);
  ~SpeechPlayer();
  SpeechPlayer(const SpeechPlayer&) = delete;
  SpeechPlayer& operator=(const SpeechPlayer&) = delete;

  // Starts on one of GStreamer's threads: opening the sound output may take a while.
  void start();
  void pause();
  void resume();

 private:
  static gboolean on_bus_message(GstBus* bus, GstMessage* message, gpointer self);

  glib::ObjectPtr<GstElement> pipeline_;
  Started started_;
  Finished finished_;
  guint bus_watch_ = 0;
};

}  // namespace norvek::platform
