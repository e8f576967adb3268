/*
 * Turns the JSON text a page sends into one typed request or a Failure, and writes the JSON
 * replies. parse_request checks origin, size and JSON shape in that order, then picks the
 * operation by "op". A "speak" goes on to parse_speak, which reads the optional fields, finds a
 * voice through choose_voice and converts the page's units to the engine's. The only shared state
 * is the constant voice table, so calls need no particular order.
 */
#include "shell/speech_protocol.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <optional>

#include "shell/serial_protocol.hpp"

namespace norvek::speech {

using nlohmann::json;

namespace {

Failure invalid() { return {"invalid-argument"}; }

// Changes ASCII letters only, whatever the locale, which is enough for language tags: "ES-es"
// becomes "es-es".
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "ñ", two bytes, counts
// once.
std::size_t code_points(std::string_view utf8) {
  return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// A number field that may be left out (then `fallback`); when given it must be finite, and is
// brought into [low, high] as browsers do with out-of-range rates and pitches.
std::optional<double> number_in(const json& message, const char* key, double fallback, double low,
                                double high) {
  const auto it = message.find(key);
  if (it == message.end() || it->is_null()) return fallback;
  if (!it->is_number()) return std::nullopt;
  const double value = it->get<double>();
  // Must come before the clamp: NaN compares false with both bounds and would pass through it.
  if (!std::isfinite(value)) return std::nullopt;
  return std::clamp(value, low, high);
}

// Absent and null both read as an empty string; nullopt is kept for a value of the wrong type, so
// the caller can tell "not given" from "malformed".
std::optional<std::string> text_field(const json& message, const char* key) {
  const auto it = message.find(key);
  if (it == message.end() || it->is_null()) return std::string();
  if (!it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

Request parse_speak(const json& message) {
  const auto text = text_field(message, "text");
  const auto lang = text_field(message, "lang");
  const auto voice_uri = text_field(message, "voice");
  // The Web Speech ranges: rate 0.1..10, pitch 0..2, volume 0..1.
  const auto rate = number_in(message, "rate", 1.0, 0.1, 10.0);
  const auto pitch = number_in(message, "pitch", 1.0, 0.0, 2.0);
  const auto volume = number_in(message, "volume", 1.0, 0.0, 1.0);
  // One malformed field refuses the whole request, while an out-of-range number does not: rate 50
  // becomes 10, but rate "2" is invalid.
  if (!text || !lang || !voice_uri || !rate || !pitch || !volume) return invalid();
  if (code_points(*text) > kMaxTextCharacters) return Failure{"text-too-long"};
  const Voice* voice = choose_voice(*voice_uri, *lang);
  if (!voice) return Failure{voice_uri->empty() ? "language-unavailable" : "voice-unavailable"};
  // At rate 1.5 the speed is 262.5, rounded to 263 words a minute; rates below about 0.46 or above
  // about 2.57 stay at the limits.
  SpeechSettings settings;
  settings.text = *text;
  settings.engine_voice = voice->engine;
  // The engine speaks 80 to 450 words a minute; 175 is its normal pace (rate 1).
  settings.words_per_minute = static_cast<int>(std::lround(std::clamp(175.0 * *rate, 80.0, 450.0)));
  // The default pitch 1 gives 49.5, which lround takes away from zero to 50; pitch 2 gives 99.
  settings.pitch = static_cast<int>(std::lround(std::min(49.5 * *pitch, 99.0)));
  settings.volume = static_cast<int>(std::lround(100.0 * *volume));
  return Speak{std::move(settings)};
}

}  // namespace

// Built once, on the first call, and never changed, so the pointers choose_voice returns into it
// stay valid. Order matters: the first entry also serves as the fallback.
const std::vector<Voice>& voices() {
  static const std::vector<Voice> kVoices = {
      {"norvek:es-419", "Español (Latinoamérica)", "es-419", "es-419"},
      {"norvek:es-ES", "Español (España)", "es-ES", "es"},
  };
  return kVoices;
}

// A given URI decides alone and is compared exactly: an unknown one yields nullptr even when
// `lang` would match.
const Voice* choose_voice(std::string_view voice_uri, std::string_view lang) {
  const auto& all = voices();
  if (!voice_uri.empty()) {
    const auto it =
        std::find_if(all.begin(), all.end(), [&](const Voice& v) { return voice_uri == v.uri; });
    return it == all.end() ? nullptr : &*it;
  }
  const std::string tag = lower(lang);
  if (tag.empty()) return &all.front();
  // Exact tags go first; otherwise the "es-" prefix rule below would send "es-ES" to the Latin
  // American voice.
  for (const Voice& voice : all) {
    if (tag == lower(voice.lang)) return &voice;
  }
  // Any other Spanish (es, es-PE, es-MX, es-419-x-…) is spoken the Latin American way.
  if (tag == "es" || tag.rfind("es-", 0) == 0) return &all.front();
  return nullptr;
}

// An empty `page_origin` refuses everything; without that test, an empty sender origin and an
// address with no origin would both match it.
Request parse_request(std::string_view message, std::string_view sender_origin,
                      std::string_view view_uri, std::string_view page_origin) {
  // The voice is for the shop's own pages only, never for a frame of another origin.
  if (page_origin.empty() || sender_origin != page_origin ||
      serial::origin_of(view_uri) != page_origin) {
    return Failure{"not-allowed"};
  }
  if (message.size() > kMaxMessageBytes) return Failure{"text-too-long"};
  // With exceptions off, malformed text gives a discarded value, which is not an object, so the
  // next check catches it too.
  const json parsed = json::parse(message, nullptr, false);
  if (!parsed.is_object()) return invalid();
  const auto op = parsed.find("op");
  if (op == parsed.end() || !op->is_string()) return invalid();
  const auto& name = op->get_ref<const std::string&>();
  if (name == "speak") return parse_speak(parsed);
  if (name == "wait") {
    const auto id = parsed.find("id");
    // The range is checked as long long before narrowing to int. 1.0 is refused because it is not
    // stored as an integer.
    if (id == parsed.end() || !id->is_number_integer() || id->get<long long>() < 1 ||
        id->get<long long>() > 0x7FFFFFFF) {
      return invalid();
    }
    return Wait{static_cast<int>(id->get<long long>())};
  }
  if (name == "cancel") return Cancel{};
  if (name == "pause") return Pause{};
  if (name == "resume") return Resume{};
  return invalid();
}

std::string failure_answer(std::string_view error) {
  return json{{"ok", false}, {"error", error}}.dump();
}

std::string started_answer(int id) { return json{{"ok", true}, {"id", id}}.dump(); }

std::string done_answer() { return json{{"ok", true}}.dump(); }

}  // namespace norvek::speech
