// What the desktop tests may ask of the shell. Compiled in only with NORVEK_TEST_HOOKS; a shop
// build has every field empty and reads no environment variable.
#pragma once

#include <string>

namespace norvek::platform {

struct TestHooks {
  std::string start_url;      // NORVEK_TEST_START_URL: page to open instead of the start page
  std::string script_path;    // NORVEK_TEST_SCRIPT: file injected into every top-level page
  std::string serial_choice;  // NORVEK_TEST_SERIAL_CHOICE: port the chooser picks, "-" cancels
  bool stall_assets = false;  // NORVEK_TEST_STALL_ASSETS: never answer page requests
  bool report_load = false;   // NORVEK_TEST_REPORT_LOAD: print the wall clock at each page load
  // NORVEK_TEST_RECORD_HAND_OFFS: print the addresses the desktop would open, and the refused
  // ones, instead of opening them
  bool record_hand_offs = false;
  // NORVEK_TEST_MOCK_CAPTURE: WebKit's own stand-in camera and microphone instead of devices
  bool mock_capture = false;
  // NORVEK_TEST_SPEECH_WAV: folder where spoken text is written as WAV files instead of played
  std::string speech_wav_dir;
  // NORVEK_TEST_WEBRTC_MICROPHONE: GStreamer source the WebRTC bridge sends for a page's
  // microphone track instead of the sound input ("audiotestsrc is-live=true")
  std::string webrtc_microphone;
  // NORVEK_TEST_WEBRTC_LOOPBACK: the bridge's peers offer loopback candidates only, as the
  // sandbox's peer does (libnice's own candidates on other interfaces never reach it)
  bool webrtc_loopback = false;

  static TestHooks from_environment();
};

}  // namespace norvek::platform
