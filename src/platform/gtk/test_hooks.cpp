/*
 * Fills the test settings from environment variables when NORVEK_TEST_HOOKS is defined, and
 * otherwise returns the defaults. An unset variable reads as an empty string, the same as one set
 * to nothing.
 */
#include "platform/gtk/test_hooks.hpp"

#include <glib.h>

namespace norvek::platform {

TestHooks TestHooks::from_environment() {
  TestHooks hooks;
#ifdef NORVEK_TEST_HOOKS
  const auto text = [](const char* name) {
    const char* value = g_getenv(name);
    return std::string(value ? value : "");
  };
  hooks.start_url = text("NORVEK_TEST_START_URL");
  hooks.script_path = text("NORVEK_TEST_SCRIPT");
  hooks.serial_choice = text("NORVEK_TEST_SERIAL_CHOICE");
  // The switches test only for a non-empty value, so "0" turns one on just as "1" does.
  hooks.stall_assets = !text("NORVEK_TEST_STALL_ASSETS").empty();
  hooks.report_load = !text("NORVEK_TEST_REPORT_LOAD").empty();
  hooks.record_hand_offs = !text("NORVEK_TEST_RECORD_HAND_OFFS").empty();
  hooks.mock_capture = !text("NORVEK_TEST_MOCK_CAPTURE").empty();
  hooks.speech_wav_dir = text("NORVEK_TEST_SPEECH_WAV");
  hooks.webrtc_microphone = text("NORVEK_TEST_WEBRTC_MICROPHONE");
  hooks.webrtc_loopback = !text("NORVEK_TEST_WEBRTC_LOOPBACK").empty();
#endif
  return hooks;
}

}  // namespace norvek::platform
