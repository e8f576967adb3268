/*
 * Speaks the page's texts, one at a time for each view. speak() hands a text to the synthesiser,
 * synthesised() takes the sound back on the window's thread, play() starts a player and finish()
 * ends the utterance. The page makes two calls for each text: Speak is answered when sound starts,
 * Wait when it ends. Ids tie late results to their utterance, and the last id and error are kept
 * for a Wait that comes after the end.
 */
#include "platform/gtk/speech_bridge.hpp"

#include <utility>

#include "common/glib_ptr.hpp"
#include "platform/gtk/page_bridge.hpp"

// The page's script and the relay, embedded by speech_bridge_js.S.
extern "C" const char norvek_speech_bridge_js[];
extern "C" const char norvek_speech_relay_js[];

namespace norvek::platform {

namespace {

// The relay's script world: page scripts and frames have no way into it.
constexpr const char* kRelayWorld = "norvek-speech";
constexpr const char* kViewKey = "norvek-speech-view";

}  // namespace

// The pending answer to one page call; answers "interrupted" if dropped unanswered.
class SpeechReply : public BridgeReply {
 public:
  SpeechReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : BridgeReply(reply, context, speech::failure_answer("interrupted")) {}
  void fail(const std::string& error) { send(speech::failure_answer(error)); }
};

SpeechBridge::SpeechBridge(std::string page_origin, std::string test_wav_dir)
    : page_origin_(std::move(page_origin)), test_wav_dir_(std::move(test_wav_dir)) {}

SpeechBridge::~SpeechBridge() {
  *self_ = nullptr;
  // The players go here, while the members that their callbacks reach through a bare `this` still
  // exist. Replies still pending are dropped with them and answer "interrupted".
  views_.clear();
  synthesizer_.reset();
}

void SpeechBridge::attach(WebKitWebView* view) {
  install_bridge(
      view,
      {norvek_speech_bridge_js, norvek_speech_relay_js, kRelayWorld, "norvekSpeech", kViewKey},
      G_CALLBACK(on_message), this);
}

void SpeechBridge::stop_speech_of(WebKitWebView* view) {
  const auto it = views_.find(view);
  if (it == views_.end()) return;
  // Interrupting first answers the page with the proper error; erasing then also forgets the
  // view's pause and its last result.
  interrupt(view);
  views_.erase(view);
}

gboolean SpeechBridge::on_message(WebKitUserContentManager* manager, JSCValue* message,
                                  WebKitScriptMessageReply* reply, gpointer self) {
  auto* bridge = static_cast<SpeechBridge*>(self);
  auto answer = std::make_shared<SpeechReply>(reply, jsc_value_get_context(message));
  // The relay names the origin of the document it runs in, which the page cannot change.
  const RelayedRequest relayed = read_relayed_request(manager, message, kViewKey);
  speech::Request request = speech::parse_request(relayed.request, relayed.origin,
                                                  relayed.window_address, bridge->page_origin_);
  bridge->handle(relayed.view, std::move(request), answer);
  return TRUE;
}

void SpeechBridge::handle(WebKitWebView* view, speech::Request request, const Reply& reply) {
  if (const auto* failure = std::get_if<speech::Failure>(&request)) {
    reply->fail(failure->error);
    return;
  }
  ViewState& state = views_[view];
  if (auto* speak_request = std::get_if<speech::Speak>(&request)) {
    speak(view, std::move(speak_request->settings), reply);
  } else if (const auto* wait = std::get_if<speech::Wait>(&request)) {
    // If 4 has ended and 5 is playing, a Wait for 5 is kept until finish(), one for 4 gets the
    // stored result at once, and one for 3 is "interrupted". So is a second Wait for 5, since only
    // one reply can be held.
    if (state.current && state.current->id == wait->id && !state.current->ended) {
      state.current->ended = reply;
    } else if (state.last_id == wait->id) {
      state.last_error.empty() ? reply->send(speech::done_answer()) : reply->fail(state.last_error);
    } else {
      reply->fail("interrupted");
    }
  } else if (std::holds_alternative<speech::Cancel>(request)) {
    // The pause is lifted too, or the next text would be held back instead of played.
    state.paused = false;
    interrupt(view);
    reply->send(speech::done_answer());
  } else if (std::holds_alternative<speech::Pause>(request)) {
    // The flag also covers a text still being synthesised: it has no player to pause yet, so
    // synthesised() holds its sound until Resume.
    state.paused = true;
    if (state.current && state.current->player) state.current->player->pause();
    reply->send(speech::done_answer());
  } else if (std::holds_alternative<speech::Resume>(request)) {
    state.paused = false;
    if (state.current && state.current->player) state.current->player->resume();
    if (state.current && state.current->held) {
      // Moved out before play(), which drops the whole utterance, held sound included, if no
      // player can be made.
      speech::Sound sound = std::move(*state.current->held);
      state.current->held.reset();
      play(view, std::move(sound));
    }
    reply->send(speech::done_answer());
  }
}

void SpeechBridge::speak(WebKitWebView* view, speech::SpeechSettings settings, const Reply& reply) {
  // One voice per window: a new text replaces whatever the window was still saying.
  interrupt(view);
  // Created with the first text, so a window that never speaks does not pay for it.
  if (!synthesizer_) synthesizer_ = std::make_unique<speech::SpeechSynthesizer>();
  const int id = next_id_++;
  Utterance& utterance = views_[view].current.emplace();
  utterance.id = id;
  // Copied before `settings` is moved away below; only the test output in play() reads it.
  if (!test_wav_dir_.empty()) utterance.text = settings.text;
  // Kept until the player reports that sound has started, or until finish() fails it.
  utterance.started = reply;
  std::weak_ptr<SpeechBridge*> weak = self_;
  utterance.synthesis =
      synthesizer_->submit(std::move(settings), [weak, view, id](speech::Sound sound) {
        // Still on the synthesiser's thread, so that loading GStreamer never holds the window.
        SpeechPlayer::prepare();
        // From the synthesiser's thread to the window's.
        struct Done {
          std::weak_ptr<SpeechBridge*> bridge;
          WebKitWebView* view;
          int id;
          speech::Sound sound;
        };
        // The destroy function frees the box once the call has run. The bridge is reached through
        // the weak pointer, since it may be gone by then.
        auto done = std::make_unique<Done>(Done{weak, view, id, std::move(sound)});
        g_main_context_invoke_full(
            nullptr, G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
              auto* d = static_cast<Done*>(data);
              const auto bridge = d->bridge.lock();
              if (bridge && *bridge) (*bridge)->synthesised(d->view, d->id, std::move(d->sound));
              return G_SOURCE_REMOVE;
            },
            done.release(), [](gpointer data) { std::unique_ptr<Done>(static_cast<Done*>(data)); });
      });
}

void SpeechBridge::synthesised(WebKitWebView* view, int id, speech::Sound sound) {
  const auto it = views_.find(view);
  // Cancelled, replaced, or its window gone: the view pointer is only compared, never used.
  if (it == views_.end() || !it->second.current || it->second.current->id != id) return;
  // Nothing has been heard yet, so finish() passes this error to the Speak call.
  if (!sound.error.empty()) {
    finish(view, sound.error);
    return;
  }
  if (it->second.paused) {
    it->second.current->held = std::move(sound);
    return;
  }
  play(view, std::move(sound));
}

// The view must have a current utterance, which both callers check first. The page is not answered
// here but from the player's callbacks, or by finish() when there is no player.
void SpeechBridge::play(WebKitWebView* view, speech::Sound sound) {
  Utterance& utterance = *views_[view].current;
  std::string wav_path;
  if (!test_wav_dir_.empty()) {
    // With a test directory, utterance 3 gets the sound path voz-3.wav, and its text is written to
    // voz-3.txt beside it.
    glib::CharPtr name(g_strdup_printf("voz-%d.wav", utterance.id));
    glib::CharPtr path(g_build_filename(test_wav_dir_.c_str(), name.get(), nullptr));
    wav_path = path.get();
    glib::CharPtr text_name(g_strdup_printf("voz-%d.txt", utterance.id));
    glib::CharPtr text_path(g_build_filename(test_wav_dir_.c_str(), text_name.get(), nullptr));
    g_file_set_contents(text_path.get(), utterance.text.c_str(), -1, nullptr);
  }
  const int id = utterance.id;
  utterance.player = SpeechPlayer::create(
      sound, wav_path,
      [this, view, id] {
        auto& state = views_[view];
        // The view may have moved on to another text by the time this runs, so the id is checked
        // before the Speak call is answered.
        if (state.current && state.current->id == id) {
          state.current->started->send(speech::started_answer(id));
        }
      },
      [this, view](const std::string& error) { finish(view, error); });
  if (!utterance.player) {
    finish(view, "audio-hardware");
    return;
  }
  utterance.player->start();
}

// The current text of the view has ended (empty error) or failed.
void SpeechBridge::finish(WebKitWebView* view, const std::string& error) {
  ViewState& state = views_[view];
  if (!state.current) return;
  // The utterance is taken out and the state updated before any answer is sent, so the view
  // already counts as idle by then.
  Utterance utterance = std::move(*state.current);
  state.current.reset();
  state.last_id = utterance.id;
  state.last_error = error;
  // A text that was never reported as started has only its Speak call to answer. An empty error
  // there means it ended without being heard, which is reported as "synthesis-failed".
  if (!utterance.started->answered()) {
    utterance.started->fail(error.empty() ? "synthesis-failed" : error);
  } else if (utterance.ended) {
    // When no Wait has come yet, nothing is sent; a later one reads last_error.
    error.empty() ? utterance.ended->send(speech::done_answer()) : utterance.ended->fail(error);
  }
  // The player, if any, goes with `utterance`, after its callback has returned to GStreamer.
}

// Stops the view's current text: not yet heard, it is "canceled"; heard, "interrupted".
void SpeechBridge::interrupt(WebKitWebView* view) {
  const auto it = views_.find(view);
  if (it == views_.end() || !it->second.current) return;
  // Tells the synthesiser that the sound is no longer wanted. If one arrives anyway, synthesised()
  // drops it, because its id is not the current one.
  if (it->second.current->synthesis) it->second.current->synthesis->store(true);
  finish(view, it->second.current->started->answered() ? "interrupted" : "canceled");
}

}  // namespace norvek::platform
