// The Spanish voice itself: eSpeak NG's data from the system, one worker thread.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <string>

#include "shell/speech_synthesizer.hpp"

namespace {

namespace speech = norvek::speech;
using namespace std::chrono_literals;

// Sets only text and voice and leaves rate, pitch and volume at the defaults of the struct, so a
// test can change a single setting afterwards.
speech::SpeechSettings spanish(std::string text, std::string voice = "es-419") {
  speech::SpeechSettings settings;
  settings.text = std::move(text);
  settings.engine_voice = std::move(voice);
  return settings;
}

// Length is the number of samples divided by the samples per second, so 11025 samples at 22050
// last 0.5 seconds. A rate of zero yields 0 instead of a division by zero.
double seconds_of(const speech::Sound& sound) {
  return sound.sample_rate > 0 ? static_cast<double>(sound.samples.size()) / sound.sample_rate
                               : 0.0;
}

// Root mean square as a measure of loudness: samples of 300 and 400 give about 354. The sum is a
// double because the square of a full-scale sample is already near the top of a 32-bit int. An
// empty sound counts as silence.
double rms_of(const speech::Sound& sound) {
  double sum = 0;
  for (const auto s : sound.samples) sum += static_cast<double>(s) * s;
  return sound.samples.empty() ? 0.0 : std::sqrt(sum / sound.samples.size());
}

// Turns the callback interface into a blocking call. The callback refers to the local promise, and
// get() returns only after a value was set, so the promise is still alive when the callback needs
// it.
speech::Sound say(speech::SpeechSynthesizer& synthesizer, speech::SpeechSettings settings) {
  std::promise<speech::Sound> done;
  auto result = done.get_future();
  synthesizer.submit(std::move(settings),
                     [&done](speech::Sound s) { done.set_value(std::move(s)); });
  // A fatal assertion can't be used in a function that returns a value, so a timeout is recorded
  // here and the call goes on to get().
  EXPECT_EQ(result.wait_for(30s), std::future_status::ready);
  return result.get();
}

TEST(SpeechSynthesizer, SpeaksAGreetingAsAudibleSpeechOfPlausibleLength) {
  speech::SpeechSynthesizer synthesizer;
  for (const char* voice : {"es-419", "es"}) {
    // The bounds are wide because the exact length depends on the installed voice data. They catch
    // silence, truncated output and a badly wrong sample rate.
    const auto sound = say(synthesizer, spanish("Bienvenido Carlos", voice));
    EXPECT_EQ(sound.error, "") << voice;
    EXPECT_GT(sound.sample_rate, 8000) << voice;
    EXPECT_GT(seconds_of(sound), 0.6) << voice;
    EXPECT_LT(seconds_of(sound), 3.0) << voice;
    EXPECT_GT(rms_of(sound), 500.0) << voice;  // full scale is 32767; silence is near 0
  }
}

TEST(SpeechSynthesizer, RateAndVolumeChangeTheSound) {
  speech::SpeechSynthesizer synthesizer;
  // The same sentence is used three times, so any difference in length or loudness comes from the
  // one setting that was changed.
  const auto normal = say(synthesizer, spanish("Item no encontrado"));
  auto fast_settings = spanish("Item no encontrado");
  fast_settings.words_per_minute = 350;
  const auto fast = say(synthesizer, fast_settings);
  auto quiet_settings = spanish("Item no encontrado");
  quiet_settings.volume = 20;
  const auto quiet = say(synthesizer, quiet_settings);
  EXPECT_LT(seconds_of(fast), seconds_of(normal) * 0.75);
  EXPECT_LT(rms_of(quiet), rms_of(normal) * 0.5);
  // Silence would also satisfy the comparison above, so the quiet sound must still contain
  // something.
  EXPECT_GT(rms_of(quiet), 0.0);
}

TEST(SpeechSynthesizer, MarkupIsReadNotObeyed) {
  // With SSML honoured, <break time="5s"/> would add five silent seconds.
  speech::SpeechSynthesizer synthesizer;
  const auto sound = say(synthesizer, spanish(R"(Pan <break time="5s"/> leche)"));
  EXPECT_EQ(sound.error, "");
  // Has to stay below five seconds, or an obeyed pause could go unnoticed.
  EXPECT_LT(seconds_of(sound), 4.0);
}

TEST(SpeechSynthesizer, ACancelledTextEndsCanceledWithoutSound) {
  speech::SpeechSynthesizer synthesizer;
  std::promise<speech::Sound> first_done;
  std::promise<speech::Sound> second_done;
  std::string long_text;
  // Long enough that the first text should still be in work when it is cancelled, while the second
  // waits behind it. Both states are to end in the same way.
  for (int i = 0; i < 40; ++i) long_text += "Dos panes, una leche gloria y un arroz costeño. ";
  auto first = synthesizer.submit(spanish(long_text),
                                  [&](speech::Sound s) { first_done.set_value(std::move(s)); });
  auto second = synthesizer.submit(spanish("Hola"),
                                   [&](speech::Sound s) { second_done.set_value(std::move(s)); });
  // submit() hands back a flag shared with the worker; storing true asks for that one text to be
  // dropped. The callback still runs, so whoever waits for it gets an answer.
  first->store(true);
  second->store(true);
  // Each promise gives out its future only once, so it is fetched here and nowhere else. The wait
  // comes first, so get() can't block the test for longer than the limit.
  for (auto* done : {&first_done, &second_done}) {
    auto future = done->get_future();
    ASSERT_EQ(future.wait_for(30s), std::future_status::ready);
    const auto sound = future.get();
    EXPECT_EQ(sound.error, "canceled");
    EXPECT_TRUE(sound.samples.empty());
  }
  // The engine is still usable afterwards.
  EXPECT_EQ(say(synthesizer, spanish("Listo")).error, "");
}

TEST(SpeechSynthesizer, AnUnknownEngineVoiceIsUnavailable) {
  speech::SpeechSynthesizer synthesizer;
  // The failure arrives through the callback like any other result, not as an exception from
  // submit().
  EXPECT_EQ(say(synthesizer, spanish("Hola", "no-existe")).error, "synthesis-unavailable");
}

TEST(SpeechSynthesizer, DestroyingItWithTextsQueuedAnswersThemAll) {
  // Declared outside the block so that it outlives the synthesizer, whose destruction is what
  // triggers the callback.
  std::promise<speech::Sound> done;
  auto result = done.get_future();
  {
    speech::SpeechSynthesizer synthesizer;
    std::string long_text;
    for (int i = 0; i < 40; ++i) long_text += "Un kilo de azúcar rubia. ";
    // Keeps the worker busy so that the second text is still queued when the block ends. Its own
    // result is not examined.
    synthesizer.submit(spanish(long_text), [](speech::Sound) {});
    synthesizer.submit(spanish("Hola"), [&done](speech::Sound s) { done.set_value(std::move(s)); });
  }
  // Waits zero seconds on purpose: the callback must have run before the destructor returned, not
  // some time later.
  ASSERT_EQ(result.wait_for(0s), std::future_status::ready);
  EXPECT_EQ(result.get().error, "canceled");
}

}  // namespace
