#include "shell/content_type.hpp"

#include <array>
#include <cstdint>
#include <cstring>

namespace norvek {
namespace {

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

uint32_t read_le32(std::string_view s, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i)
    v |= static_cast<uint32_t>(static_cast<uint8_t>(s[at + i])) << (8 * i);
  return v;
}

// "BM" alone is too weak (a text file may start with it): the header's file size and
// reserved fields must agree too.
bool is_bmp(std::string_view b) {
  return b.size() >= 14 && starts_with(b, "BM") && read_le32(b, 2) == b.size() &&
         read_le32(b, 6) == 0;
}

bool is_mp3_frame(std::string_view b) {
  if (b.size() < 2) return false;
  const auto b0 = static_cast<uint8_t>(b[0]);
  const auto b1 = static_cast<uint8_t>(b[1]);
  return b0 == 0xFF && (b1 & 0xE0) == 0xE0 && (b1 & 0x06) != 0;  // sync + a valid layer
}

std::string_view lower_ext(std::string_view path, std::array<char, 8>& buf) {
  const size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  const std::string_view ext = name.substr(dot + 1);
  if (ext.size() > buf.size()) return "?";  // long extensions are "any other"
  for (size_t i = 0; i < ext.size(); ++i) {
    const char c = ext[i];
    buf[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return {buf.data(), ext.size()};
}

}  // namespace

std::optional<std::string_view> sniff_content_type(std::string_view b) noexcept {
  using namespace std::literals;
  if (starts_with(b, "\x89PNG\r\n\x1a\n"sv)) return "image/png";
  if (starts_with(b, "\xFF\xD8\xFF"sv)) return "image/jpeg";
  if (starts_with(b, "GIF87a"sv) || starts_with(b, "GIF89a"sv)) return "image/gif";
  if (b.size() >= 12 && starts_with(b, "RIFF"sv) && b.substr(8, 4) == "WEBP"sv) return "image/webp";
  if (is_bmp(b)) return "image/bmp";
  if (b.size() >= 6 && starts_with(b, "\x00\x00\x01\x00"sv) && b[4] != 0) {
    return "image/vnd.microsoft.icon";
  }
  if (starts_with(b, "wOFF"sv)) return "font/woff";
  if (starts_with(b, "wOF2"sv)) return "font/woff2";
  if (starts_with(b, "\x00\x01\x00\x00"sv) || starts_with(b, "true"sv)) {
    if (b.size() >= 12) return "font/ttf";
  }
  if (starts_with(b, "OTTO"sv)) return "font/otf";
  if (starts_with(b, "ID3"sv) || is_mp3_frame(b)) return "audio/mpeg";
  if (starts_with(b, "PK\x03\x04"sv)) return "application/zip";
  if (starts_with(b, "%PDF-"sv)) return "application/pdf";
  return std::nullopt;
}

std::string_view content_type_for_extension(std::string_view path) noexcept {
  std::array<char, 8> buf{};
  const std::string_view ext = lower_ext(path, buf);
  if (ext.empty()) {
    // No "." in the file name at all.
    const size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name.find('.') == std::string_view::npos) return "application/octet-stream";
  }
  struct Row {
    std::string_view ext;
    std::string_view type;
  };
  static constexpr Row kTable[] = {
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"css", "text/css"},
      {"less", "text/css"},
      {"sass", "text/css"},
      {"styl", "text/css"},
      {"html", "text/html"},
      {"json", "application/json"},
      {"jsonld", "application/ld+json"},
      {"csv", "text/csv"},
      {"ico", "image/vnd.microsoft.icon"},
      {"mp4", "video/mp4"},
      {"rtf", "application/rtf"},
      {"svg", "image/svg+xml"},
      {"txt", "text/plain"},
      {"bin", "application/octet-stream"},
  };
  for (const auto& row : kTable) {
    if (row.ext == ext) return row.type;
  }
  return "text/html";
}

std::string_view content_type_of(std::string_view served_key, std::string_view bytes) noexcept {
  if (auto sniffed = sniff_content_type(bytes)) return *sniffed;
  return content_type_for_extension(served_key);
}

}  // namespace norvek
