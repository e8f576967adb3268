/*
 * Finds the text the demo's speech service should report as heard, by reading the tail of a file
 * and scanning its lines from the end backwards. The file is opened anew on each call, so an edit
 * takes effect at the next one.
 */
#include "realtime/demo_voice.hpp"

#include <fstream>
#include <system_error>

namespace norvek::sandbox::realtime {
namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<std::string> last_spoken_line(std::string_view text) {
  // Each pass cuts off the last line. For "hola\n# nota\n" the passes see an empty line, then "#
  // nota", then "hola", which is returned.
  while (!text.empty()) {
    const std::size_t start = text.find_last_of('\n', text.size() - 1);
    std::string_view line = start == std::string_view::npos ? text : text.substr(start + 1);
    text = start == std::string_view::npos ? std::string_view{} : text.substr(0, start);
    line = trim(line);
    if (!line.empty() && line.front() != '#') return std::string(line);
  }
  return std::nullopt;
}

std::optional<std::string> read_demo_heard(const std::filesystem::path& folder) {
  std::ifstream in(folder / kDemoHeardFile, std::ios::binary);
  if (!in) return std::nullopt;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size <= 0) return std::nullopt;
  // A file of 70000 bytes is read from offset 4464, which leaves the last 65536.
  const std::streamoff from = size > static_cast<std::streamoff>(kMaxDemoReadBytes)
                                  ? size - static_cast<std::streamoff>(kMaxDemoReadBytes)
                                  : 0;
  in.seekg(from);
  std::string text(static_cast<std::size_t>(size - from), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // The file may shrink between measuring and reading, so the text is cut to what was really read.
  text.resize(static_cast<std::size_t>(in.gcount()));
  return last_spoken_line(text);
}

}  // namespace norvek::sandbox::realtime
