// The messages between the page's speechSynthesis and the shell's Spanish voice, independent of
// the webview: each request is parsed and checked here (sender origin, size, voice, settings)
// before any platform code sees it, and every answer the page receives is written here. Error
// names are the standard SpeechSynthesisErrorEvent codes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace norvek::speech {

// Longest text one utterance may carry, in characters (code points). The shop's phrases are a
// sentence or two; a whole page read aloud would keep the speaker busy for minutes.
constexpr std::size_t kMaxTextCharacters = 2000;
// Longest request message, refused before it is parsed.
constexpr std::size_t kMaxMessageBytes = 64 * 1024;

struct Voice {
  const char* uri;     // voiceURI the page sees
  const char* name;    // name the page sees
  const char* lang;    // BCP 47 tag the page sees
  const char* engine;  // the engine's voice name
};

// The voices the shell speaks with; the first is the default. The page script lists the same.
const std::vector<Voice>& voices();

// What the engine is asked to say, in its own units.
struct SpeechSettings {
  std::string text;
  std::string engine_voice;
  int words_per_minute = 175;
  int pitch = 50;    // 0..99
  int volume = 100;  // 0..100
};

struct Failure {
  std::string error;  // "not-allowed", "text-too-long", "language-unavailable", ...
};

struct Speak {
  SpeechSettings settings;
};
struct Wait {
  int id = 0;
};
struct Cancel {};
struct Pause {};
struct Resume {};

using Request = std::variant<Failure, Speak, Wait, Cancel, Pause, Resume>;

// `message` is the JSON text the page sent; `sender_origin` the origin the sending frame
// reported, `view_uri` the address the window shows. Both must be `page_origin`.
Request parse_request(std::string_view message, std::string_view sender_origin,
                      std::string_view view_uri, std::string_view page_origin);

// The voice for an utterance: the one named by `voice_uri` when given, else the first whose
// language matches `lang` ("es-ES" → Spain, any other Spanish or none → Latin America).
// nullptr when none fits.
const Voice* choose_voice(std::string_view voice_uri, std::string_view lang);

// Answers, as JSON text.
std::string failure_answer(std::string_view error);
std::string started_answer(int id);
std::string done_answer();

}  // namespace norvek::speech
