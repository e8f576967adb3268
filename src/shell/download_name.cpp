/*
 * Turns a suggested name into a single file name, adds numbers to names already taken and picks
 * the folder to save in. All of it is string work: nothing here looks at the disk, so trying
 * successive numbers is up to the caller. Both naming functions share the 255-byte limit, the
 * extension split and the UTF-8 cut.
 */
#include "shell/download_name.hpp"

#include <algorithm>
#include <array>

namespace norvek {
namespace {

constexpr std::size_t kMaxBytes = 255;

bool refused_character(unsigned char c) {
  if (c < 0x20 || c == 0x7f) return true;
  for (const char bad : std::string_view("<>:\"|?*")) {
    if (c == static_cast<unsigned char>(bad)) return true;
  }
  return false;
}

std::string upper_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// CON, NUL, COM1… name a device on Windows whatever extension follows.
bool device_name(std::string_view name) {
  static constexpr std::array<std::string_view, 22> kDevices = {
      "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
      "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
  // The stem ends at the first dot, not the last, so "con.tar.gz" gives "CON" and counts as a
  // device.
  const std::string stem = upper_ascii(name.substr(0, name.find('.')));
  for (const std::string_view device : kDevices) {
    if (stem == device) return true;
  }
  return false;
}

// Cuts at most `limit` bytes off the front part without splitting a UTF-8 sequence.
std::string_view utf8_prefix(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  // If the first byte left out is a continuation byte (10xxxxxx), the cut falls inside a
  // character. With a two-byte letter at offsets 254 and 255 and a limit of 255, `end` steps back
  // to 254 and the whole letter goes.
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// Returns the size of the name when there is no extension, so substr from it gives an empty view.
// A dot at position 0 does not start an extension.
std::size_t extension_start(std::string_view name) {
  const std::size_t dot = name.find_last_of('.');
  return dot == std::string_view::npos || dot == 0 ? name.size() : dot;
}

}  // namespace

std::string safe_download_name(std::string_view suggested) {
  const std::size_t slash = suggested.find_last_of("/\\");
  if (slash != std::string_view::npos) suggested.remove_prefix(slash + 1);
  std::string name;
  for (const char c : suggested) name += refused_character(static_cast<unsigned char>(c)) ? '_' : c;
  // Leading dots hide the file; trailing dots and spaces are dropped by Windows.
  const std::size_t first = name.find_first_not_of(". ");
  if (first == std::string::npos) return "descarga";
  name.erase(0, first);
  name.erase(name.find_last_not_of(". ") + 1);
  if (device_name(name)) name.insert(0, "_");
  if (name.size() > kMaxBytes) {
    const std::size_t dot = extension_start(name);
    std::string_view extension = std::string_view(name).substr(dot);
    // An overlong ending is treated as part of the stem. This also keeps the subtraction below
    // from wrapping around when the ending alone exceeds 255 bytes.
    if (extension.size() > 16) extension = {};
    std::string shortened(utf8_prefix(name, kMaxBytes - extension.size()));
    shortened += extension;
    name = shortened;
  }
  return name;
}

std::string download_folder(const char* xdg_download_dir, std::string_view home) {
  const auto without_slash = [](std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
  };
  const std::string_view base = without_slash(home);
  if (xdg_download_dir != nullptr) {
    const std::string_view xdg = without_slash(xdg_download_dir);
    // Both paths have lost their trailing slashes, so "/home/u/" and "/home/u" compare equal.
    if (!xdg.empty() && xdg != base) return std::string(xdg);
  }
  std::string folder(base);
  if (folder.empty() || folder.back() != '/') folder += '/';
  folder += "Descargas";
  return folder;
}

std::string numbered_download_name(std::string_view name, int number) {
  const std::size_t dot = extension_start(name);
  const std::string suffix = " (" + std::to_string(number) + ")";
  const std::string_view extension = name.substr(dot);
  // A name already at the limit gives up letters of its stem, not its number.
  const std::size_t room = kMaxBytes - std::min(kMaxBytes, suffix.size() + extension.size());
  std::string numbered(utf8_prefix(name.substr(0, dot), room));
  numbered += suffix;
  numbered += extension;
  return numbered;
}

}  // namespace norvek
