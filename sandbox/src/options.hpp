// Command line of norvek-sandbox.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace norvek::sandbox {

struct Options {
  unsigned short port = 61869;
  std::string db = "norvek-sandbox.db";
  std::string seed = "demo";  // demo | large
  std::string bind = "127.0.0.1";
  bool test_control = false;
  int threads = 4;
  std::string token_key;   // signs the assistant's tokens; empty: random bytes per run
  std::string voice_demo;  // folder of the demo's speech service (realtime/demo_voice.hpp)
  std::vector<std::string> allow_origins;  // pages' origins admitted besides the shell's
};

struct ParsedOptions {
  std::optional<Options> options;
  std::string error;  // set when options is empty
  bool help = false;
};

ParsedOptions parse_options(const std::vector<std::string>& args);
std::string usage();

}  // namespace norvek::sandbox
