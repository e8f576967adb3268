/*
 * Converts bytes to and from base64, hexadecimal and percent escapes. Both directions of base64
 * work from the same two alphabet strings: encoding indexes them, decoding looks characters up in
 * reverse tables built from them, so the two cannot drift apart. A decoder that refuses its input
 * returns nullopt and no partial result, while the lenient percent decoder keeps what it cannot
 * read. Calls share nothing but constant tables.
 */
#include "common/encoding.hpp"

#include <array>
#include <cstdint>

namespace norvek::encoding {
namespace {

constexpr char kStandardAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kUrlAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

using Values = std::array<signed char, 256>;

// Inverts an alphabet: the entry at a character's code is its 6-bit value. With 256 entries, any
// unsigned char is a valid index and lookups need no range check.
Values values_of(const char* alphabet) {
  Values values{};
  // Zero is the value of "A", so characters outside the alphabet need -1 instead.
  values.fill(-1);
  for (int i = 0; i < 64; ++i) values[static_cast<unsigned char>(alphabet[i])] = i;
  return values;
}

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

std::string base64_encode(std::string_view bytes, Base64 form) {
  const char* alphabet = form == Base64::kStandard ? kStandardAlphabet : kUrlAlphabet;
  std::string out;
  // Four characters for each started group of three bytes: 4 bytes reserve (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // Without the unsigned casts, a byte of 0x80 or more would sign-extend over its neighbours'
    // bits.
    const std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16 |
                                static_cast<unsigned char>(bytes[i + 1]) << 8 |
                                static_cast<unsigned char>(bytes[i + 2]);
    // "Man" is 0x4D616E, cut from the top into 19, 22, 5 and 46: "TWFu".
    for (int shift = 18; shift >= 0; shift -= 6) out += alphabet[(group >> shift) & 0x3F];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest == 0) return out;
  // One byte left over gives two characters, two give three. The bits they do not fill stay zero,
  // as the URL form's decoding demands.
  std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
  if (rest == 2) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
  out += alphabet[(group >> 18) & 0x3F];
  out += alphabet[(group >> 12) & 0x3F];
  if (rest == 2) out += alphabet[(group >> 6) & 0x3F];
  if (form == Base64::kStandard) out.append(3 - rest, '=');
  return out;
}

std::optional<std::string> base64_decode(std::string_view text, Base64 form, Spaces spaces) {
  static const Values kStandard = values_of(kStandardAlphabet);
  static const Values kUrl = values_of(kUrlAlphabet);
  const Values& values = form == Base64::kStandard ? kStandard : kUrl;
  std::string clean;
  if (spaces == Spaces::kSkipped) {
    clean.reserve(text.size());
    for (char c : text) {
      if (!is_space(c)) clean += c;
    }
    // From here `text` views `clean`, which must stay unchanged until decoding ends.
    text = clean;
  }
  std::size_t digits = text.size();
  if (form == Base64::kStandard) {
    if (text.size() % 4 != 0) return std::nullopt;
    // At most two "=", and only at the very end ("x=y=" is not base64).
    while (digits > 0 && text.size() - digits < 2 && text[digits - 1] == '=') --digits;
  }
  std::string bytes;
  bytes.reserve(digits / 4 * 3 + 2);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const int value = values[static_cast<unsigned char>(text[i])];
    if (value < 0) return std::nullopt;
    // Old bits are not cleared but shift out at the top; only the low `bits` bits are still
    // pending.
    buffer = (buffer << 6) | static_cast<std::uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<char>((buffer >> bits) & 0xFF));
    }
  }
  // Bits left over: 0 after 4n digits, 6 after 4n+1, 4 after 4n+2, 2 after 4n+3.
  if (bits >= 6) return std::nullopt;  // a lone last digit carries no byte
  // A token is refused unless it is the one text of its bytes: otherwise a changed last
  // character could still carry the same signature.
  if (form == Base64::kUrl && (buffer & ((1u << bits) - 1)) != 0) return std::nullopt;
  return bytes;
}

std::string hex_encode(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
  }
  return out;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

namespace {

// The byte of the escape at `text[i]` ("%XX"), or -1 when it is not one.
int escape_at(std::string_view text, std::size_t i) {
  // The last index read is i + 2, so a cut escape such as "%4" is turned down before its digits
  // are read.
  if (text[i] != '%' || i + 2 >= text.size()) return -1;
  const int high = hex_digit(text[i + 1]);
  const int low = hex_digit(text[i + 2]);
  return high < 0 || low < 0 ? -1 : high * 16 + low;
}

}  // namespace

std::optional<std::string> percent_decode_strict(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    const int byte = escape_at(text, i);
    if (byte < 0) return std::nullopt;
    out += static_cast<char>(byte);
    // Together with the loop's own step this passes the whole escape, so decoded text is not
    // decoded again: "%2541" gives "%41".
    i += 2;
  }
  return out;
}

std::string percent_decode_lenient(std::string_view text, Plus plus) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Escapes are tried before the plus rule, so "%2B" gives a real "+" even with kSpace.
    const int byte = escape_at(text, i);
    if (byte >= 0) {
      out += static_cast<char>(byte);
      i += 2;
    } else if (plus == Plus::kSpace && text[i] == '+') {
      out += ' ';
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace norvek::encoding
