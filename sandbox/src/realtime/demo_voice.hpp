// The demo's speech service (norvek-sandbox --voice-demo FOLDER, as `make demo` starts it): what
// it "hears" at each commit is the last line of a file the person edits while the window runs,
// and the portal token they paste into the assistant's credential dialog is written beside it.
// Scripted turns of the test control come first; the demo file is read only when none is left.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace norvek::sandbox::realtime {

inline constexpr const char* kDemoHeardFile = "escucha.txt";
inline constexpr const char* kDemoTokenFile = "token-portal.txt";
// Only the end of a longer file is read: the last line is what counts.
inline constexpr std::size_t kMaxDemoReadBytes = 64 * 1024;

// The last line that is neither blank nor a comment ("#"), trimmed; nullopt when there is none.
std::optional<std::string> last_spoken_line(std::string_view text);

// That line of FOLDER/escucha.txt, read now; nullopt when the file is missing or has none.
std::optional<std::string> read_demo_heard(const std::filesystem::path& folder);

}  // namespace norvek::sandbox::realtime
