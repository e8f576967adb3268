// Requests of the page's speechSynthesis → what the Spanish voice is asked to say, or the
// standard error the page's utterance receives.
#include <gtest/gtest.h>

#include <string>

#include "shell/speech_protocol.hpp"

namespace {

namespace speech = norvek::speech;

constexpr char kOrigin[] = "norvek://localhost";
constexpr char kPage[] = "norvek://localhost/norvek.html";

// The defaults describe a request the origin checks let through. Tests about content leave them
// alone, and the origin test replaces them.
speech::Request parse(const std::string& message, const std::string& sender = kOrigin,
                      const std::string& view = kPage) {
  return speech::parse_request(message, sender, view, kOrigin);
}

// Turns the outcome into one comparable text: an empty string when the request was accepted,
// whichever kind it is, and otherwise the error. The tables below use "" in that sense.
std::string error_of(const speech::Request& request) {
  const auto* failure = std::get_if<speech::Failure>(&request);
  return failure ? failure->error : "";
}

TEST(SpeechRequest, OnlyTheShellsOwnPagesMaySpeak) {
  // The request itself is valid, so sender and view alone decide the outcome.
  const std::string speak = R"({"op":"speak","text":"Hola"})";
  struct Case {
    const char* sender;
    const char* view;
    bool allowed;
  };
  for (const Case& c :
       {Case{kOrigin, kPage, true}, Case{kOrigin, "norvek://localhost", true},
        Case{"https://evil.example", kPage, false}, Case{"null", kPage, false},
        Case{"", kPage, false}, Case{"norvek://localhost.evil", kPage, false},
        Case{kOrigin, "https://evil.example/", false}, Case{kOrigin, "data:text/html,hola", false},
        Case{kOrigin, "about:blank", false}}) {
    EXPECT_EQ(error_of(parse(speak, c.sender, c.view)), c.allowed ? "" : "not-allowed")
        << c.sender << " in " << c.view;
  }
}

TEST(SpeechRequest, SpeakCarriesTheTextAndTheEnginesSettings) {
  struct Case {
    const char* message;
    const char* engine_voice;
    int words_per_minute;
    int pitch;
    int volume;
  };
  // Rate 1 is 175 words per minute, so rate 2 gives 350. Rate 0.1 would give 17.5 and is raised to
  // 80, and rate 100 ends at the upper bound of 450. Pitch 1 is 50, and pitch 2 gives 99, not 100,
  // because the engine's scale stops there. Volume is a percentage. Language tags ignore case,
  // only es-ES selects "es" among these rows, and a named voice wins over the language.
  for (const Case& c : {
           // The pages' own calls: es-ES for the greeting, es-PE for everything else.
           Case{R"({"op":"speak","text":"Bienvenido","lang":"es-ES","rate":1})", "es", 175, 50,
                100},
           Case{R"({"op":"speak","text":"x","lang":"es-PE"})", "es-419", 175, 50, 100},
           Case{R"({"op":"speak","text":"x","lang":"ES-pe"})", "es-419", 175, 50, 100},
           Case{R"({"op":"speak","text":"x","lang":"es"})", "es-419", 175, 50, 100},
           Case{R"({"op":"speak","text":"x"})", "es-419", 175, 50, 100},
           Case{R"({"op":"speak","text":"x","voice":"norvek:es-ES","lang":"es-PE"})", "es", 175, 50,
                100},
           // Out-of-range numbers are brought into the standard ranges, then the engine's.
           Case{R"({"op":"speak","text":"x","rate":2,"pitch":2,"volume":0.5})", "es-419", 350, 99,
                50},
           Case{R"({"op":"speak","text":"x","rate":100,"pitch":-3,"volume":7})", "es-419", 450, 0,
                100},
           Case{R"({"op":"speak","text":"x","rate":0.1})", "es-419", 80, 50, 100},
       }) {
    const auto request = parse(c.message);
    const auto* speak = std::get_if<speech::Speak>(&request);
    // On failure the output also shows the error that the parser gave, and the pointer is not used
    // further.
    ASSERT_NE(speak, nullptr) << c.message << " → " << error_of(request);
    EXPECT_EQ(speak->settings.engine_voice, c.engine_voice) << c.message;
    EXPECT_EQ(speak->settings.words_per_minute, c.words_per_minute) << c.message;
    EXPECT_EQ(speak->settings.pitch, c.pitch) << c.message;
    EXPECT_EQ(speak->settings.volume, c.volume) << c.message;
  }
  const auto request = parse(R"({"op":"speak","text":"<b>Leche</b> & pan"})");
  // Angle brackets and ampersands must arrive unescaped, since the text is to be spoken as
  // written. std::get throws if the request was refused, which fails the test as well.
  EXPECT_EQ(std::get<speech::Speak>(request).settings.text, "<b>Leche</b> & pan");
}

TEST(SpeechRequest, RefusesWhatItCannotSay) {
  const std::string at_limit(speech::kMaxTextCharacters, 'a');
  std::string accented_at_limit;
  // Appended letter by letter because "ñ" takes two bytes in UTF-8 and the filling constructor
  // repeats a single char.
  for (std::size_t i = 0; i < speech::kMaxTextCharacters; ++i) accented_at_limit += "ñ";
  struct Case {
    std::string message;
    const char* error;
  };
  // The third row adds one letter to a text exactly at the limit, so the boundary is tested from
  // both sides. "esp" begins with "es" but is another tag, so comparing two letters is not enough.
  // An id must be a positive number that fits an int: 0, the text "1" and 99999999999 are refused.
  for (const Case& c : {
           // The cap counts characters, not bytes: 2000 "ñ" are 4000 bytes and still allowed.
           Case{R"({"op":"speak","text":")" + at_limit + "\"}", ""},
           Case{R"({"op":"speak","text":")" + accented_at_limit + "\"}", ""},
           Case{R"({"op":"speak","text":")" + at_limit + "a\"}", "text-too-long"},
           Case{R"({"op":"speak","text":")" + std::string(70 * 1024, 'a') + "\"}", "text-too-long"},
           Case{R"({"op":"speak","text":"x","lang":"en-US"})", "language-unavailable"},
           Case{R"({"op":"speak","text":"x","lang":"esp"})", "language-unavailable"},
           Case{R"({"op":"speak","text":"x","voice":"Google español"})", "voice-unavailable"},
           Case{R"({"op":"speak","text":5})", "invalid-argument"},
           Case{R"({"op":"speak","text":"x","rate":"rápido"})", "invalid-argument"},
           Case{R"({"op":"speak","text":"x","lang":["es"]})", "invalid-argument"},
           Case{R"({"op":"wait","id":0})", "invalid-argument"},
           Case{R"({"op":"wait","id":"1"})", "invalid-argument"},
           Case{R"({"op":"wait","id":99999999999})", "invalid-argument"},
           Case{R"({"op":"borrar"})", "invalid-argument"},
           Case{R"({"text":"x"})", "invalid-argument"},
           Case{R"(["speak"])", "invalid-argument"},
           Case{"{", "invalid-argument"},
       }) {
    // The message is cut to 80 bytes so that a failing long row doesn't flood the output.
    EXPECT_EQ(error_of(parse(c.message)), c.error) << c.message.substr(0, 80);
  }
}

TEST(SpeechRequest, QueueOperations) {
  EXPECT_EQ(std::get<speech::Wait>(parse(R"({"op":"wait","id":7})")).id, 7);
  EXPECT_TRUE(std::holds_alternative<speech::Cancel>(parse(R"({"op":"cancel"})")));
  EXPECT_TRUE(std::holds_alternative<speech::Pause>(parse(R"({"op":"pause"})")));
  EXPECT_TRUE(std::holds_alternative<speech::Resume>(parse(R"({"op":"resume"})")));
}

TEST(SpeechVoices, TheDefaultIsLatinAmericanAndEveryVoiceIsSpanish) {
  const auto& voices = speech::voices();
  // Has to stop the test when the list is too short, because front() on an empty list is
  // undefined.
  ASSERT_GE(voices.size(), 2u);
  EXPECT_STREQ(voices.front().lang, "es-419");
  for (const auto& voice : voices) {
    EXPECT_EQ(std::string(voice.lang).substr(0, 3), "es-") << voice.name;
    // Compares addresses, so the choice must be the very entry of the list and not a copy; that is
    // also why the loop binds by reference. The language en-US is refused on its own, which shows
    // that a known voice overrides it.
    EXPECT_EQ(speech::choose_voice(voice.uri, "en-US"), &voice) << voice.uri;
  }
}

TEST(SpeechAnswers, AreTheJsonThePageReads) {
  // Compared as raw text, so member order and the absence of spaces count too: "error" and "id"
  // come before "ok".
  EXPECT_EQ(speech::failure_answer("interrupted"), R"({"error":"interrupted","ok":false})");
  EXPECT_EQ(speech::started_answer(3), R"({"id":3,"ok":true})");
  EXPECT_EQ(speech::done_answer(), R"({"ok":true})");
}

}  // namespace
