// speechSynthesis with a Spanish voice for the webview, whose own voices speak English only.
// The page's script (speech_bridge.js, top frame) keeps the standard queue and events and posts
// each request to its own window; a relay (bridge_relay.js) in a script world of its
// own, also top frame only, is the one holder of the "norvekSpeech" channel to this class, as
// for the serial bridge. Text is synthesised off the window's thread and played by GStreamer.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/gtk/speech_player.hpp"
#include "shell/speech_protocol.hpp"
#include "shell/speech_synthesizer.hpp"

namespace norvek::platform {

class SpeechReply;

class SpeechBridge {
 public:
  // `page_origin` is the only origin allowed to speak ("norvek://localhost").
  // `test_wav_dir` (test builds) receives each spoken text as voz-<n>.wav instead of playing it,
  // and the text itself as voz-<n>.txt.
  SpeechBridge(std::string page_origin, std::string test_wav_dir);
  ~SpeechBridge();
  SpeechBridge(const SpeechBridge&) = delete;
  SpeechBridge& operator=(const SpeechBridge&) = delete;

  // Injects the page script and the relay, and listens on the view's content manager.
  void attach(WebKitWebView* view);
  // Silences the view (its page left or the window closed).
  void stop_speech_of(WebKitWebView* view);

 private:
  using Reply = std::shared_ptr<SpeechReply>;
  // What one view is saying: synthesising, waiting to start (paused), or playing.
  struct Utterance {
    int id = 0;
    std::string text;  // kept for the test hook's record
    Reply started;     // answered when the sound starts
    Reply ended;       // answered when it ends
    speech::SpeechSynthesizer::CancelFlag synthesis;
    std::optional<speech::Sound> held;  // synthesised while paused
    std::unique_ptr<SpeechPlayer> player;
  };
  struct ViewState {
    std::optional<Utterance> current;
    bool paused = false;
    int last_id = 0;  // the last utterance that ended, and how
    std::string last_error;
  };

  static gboolean on_message(WebKitUserContentManager* manager, JSCValue* message,
                             WebKitScriptMessageReply* reply, gpointer self);
  void handle(WebKitWebView* view, speech::Request request, const Reply& reply);
  void speak(WebKitWebView* view, speech::SpeechSettings settings, const Reply& reply);
  void synthesised(WebKitWebView* view, int id, speech::Sound sound);
  void play(WebKitWebView* view, speech::Sound sound);
  void finish(WebKitWebView* view, const std::string& error);
  void interrupt(WebKitWebView* view);

  std::string page_origin_;
  std::string test_wav_dir_;
  std::map<WebKitWebView*, ViewState> views_;
  int next_id_ = 1;
  std::unique_ptr<speech::SpeechSynthesizer> synthesizer_;
  // Sounds that arrive from the synthesiser's thread after the bridge is gone are dropped.
  std::shared_ptr<SpeechBridge*> self_ = std::make_shared<SpeechBridge*>(this);
};

}  // namespace norvek::platform
