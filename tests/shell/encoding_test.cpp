// The one base64, hexadecimal and percent helper that the serial bridge, the asset lookup and
// the sandbox (gateway media, paths and names, queries, tokens, password digests) share.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/encoding.hpp"

namespace encoding = norvek::encoding;
using encoding::Base64;
using encoding::Spaces;

namespace {

struct Case {
  std::string text;
  std::optional<std::string> bytes;  // nullopt: refused
};

}  // namespace

TEST(Encoding, StandardBase64IsStrict) {
  // The serial bridge's writes: padded, no white space, "=" only at the end.
  for (const auto& [text, bytes] : std::vector<Case>{
           {"", ""},
           {"QQ==", "A"},
           {"QUI=", "AB"},
           {"QUJD", "ABC"},
           {"/+8=", "\xff\xef"},
           {"QR==", "A"},  // unused low bits are not checked
           {"w7E=", "\xc3\xb1"},
           {"/w==", "\xff"},  // not UTF-8: the byte as it is
           {"QQ", std::nullopt},
           {"QQ=", std::nullopt},
           {"Q===", std::nullopt},
           {"====", std::nullopt},
           {"QQ=A", std::nullopt},
           {"QQ==QQ==", std::nullopt},
           {"QU=D", std::nullopt},
           {"QU I", std::nullopt},
           {"QUJ\n", std::nullopt},
           {"QUJD-_==", std::nullopt},  // the URL alphabet
           {"QUJD----", std::nullopt},
           {std::string("QU\0D", 4), std::nullopt},
       }) {
    EXPECT_EQ(encoding::base64_decode(text), bytes) << text;
  }
}

TEST(Encoding, Base64SkippingWhiteSpace) {
  // Gateway media: line-wrapped text is the same bytes; nothing else is forgiven.
  for (const auto& [text, bytes] : std::vector<Case>{
           {"QUJD\r\nQUJD", "ABCABC"},
           {" Q Q = = \n", "A"},
           {"\t\v\f", ""},
           {"QUJ", std::nullopt},
           {"QQ==\nQQ==", std::nullopt},
           {"A=++", std::nullopt},
           {"QUJD*", std::nullopt},
       }) {
    EXPECT_EQ(encoding::base64_decode(text, Base64::kStandard, Spaces::kSkipped), bytes) << text;
  }
}

TEST(Encoding, UrlBase64IsUnpadded) {
  // Token parts: "-" and "_", no "=", a lone last character carries no byte, and each byte
  // string has one text.
  for (const auto& [text, bytes] : std::vector<Case>{
           {"", ""},
           {"QQ", "A"},
           {"QUI", "AB"},
           {"QUJD", "ABC"},
           {"_-8", "\xff\xef"},
           {"QR", std::nullopt},  // unused bits set: not the one text of "A"
           {"QUJ", std::nullopt},
           {"_-9", std::nullopt},
           {"Q", std::nullopt},
           {"QUJDQ", std::nullopt},
           {"QQ==", std::nullopt},
           {"/+8", std::nullopt},
           {"QU JD", std::nullopt},
       }) {
    EXPECT_EQ(encoding::base64_decode(text, Base64::kUrl), bytes) << text;
  }
}

TEST(Encoding, Base64RoundTripsEveryLength) {
  std::string bytes;
  for (int i = 0; i < 260; ++i) {
    for (Base64 form : {Base64::kStandard, Base64::kUrl}) {
      const std::string text = encoding::base64_encode(bytes, form);
      EXPECT_EQ(text.size(), form == Base64::kStandard ? (bytes.size() + 2) / 3 * 4
                                                       : (bytes.size() * 4 + 2) / 3);
      EXPECT_EQ(encoding::base64_decode(text, form), bytes) << text;
    }
    bytes += static_cast<char>(i * 37);
  }
  EXPECT_EQ(encoding::base64_encode("\xff\xef"), "/+8=");
  EXPECT_EQ(encoding::base64_encode("\xff\xef", Base64::kUrl), "_-8");
  EXPECT_EQ(encoding::base64_encode(R"({"alg":"HS256","typ":"JWT"})", Base64::kUrl),
            "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9");
}

TEST(Encoding, Hex) {
  EXPECT_EQ(encoding::hex_encode(""), "");
  EXPECT_EQ(encoding::hex_encode(std::string("\x00\x0f\xa0\xff", 4)), "000fa0ff");
  std::string digits;
  for (char c : std::string("09afAFgG/:@`% "))
    digits += std::to_string(encoding::hex_digit(c)) + ",";
  EXPECT_EQ(digits, "0,9,10,15,10,15,-1,-1,-1,-1,-1,-1,-1,-1,");
}

TEST(Encoding, PercentDecoding) {
  struct PercentCase {
    std::string text;
    std::optional<std::string> strict;  // nullopt: refused
    std::string lenient, query;         // query: "+" is a space
  };
  for (const auto& c : std::vector<PercentCase>{
           {"", "", "", ""},
           {"js/App.js", "js/App.js", "js/App.js", "js/App.js"},
           {"%41%62", "Ab", "Ab", "Ab"},
           {"%2e%2E%2f", "../", "../", "../"},
           {"%C3%B1and%C3%BA",
            "\xc3\xb1"
            "and\xc3\xba",
            "\xc3\xb1"
            "and\xc3\xba",
            "\xc3\xb1"
            "and\xc3\xba"},
           {"%FF%00x", std::string("\xff\0x", 3), std::string("\xff\0x", 3),
            std::string("\xff\0x", 3)},  // any byte, UTF-8 or not
           {"%", std::nullopt, "%", "%"},
           {"a%4", std::nullopt, "a%4", "a%4"},
           {"a%41", "aA", "aA", "aA"},  // an escape that ends the text
           {"%G1", std::nullopt, "%G1", "%G1"},
           {"%%41", std::nullopt, "%A", "%A"},
           {"100%", std::nullopt, "100%", "100%"},
           {"a+b%2B", "a+b+", "a+b+", "a b+"},
           {"%+41", std::nullopt, "%+41", "% 41"},
       }) {
    EXPECT_EQ(encoding::percent_decode_strict(c.text), c.strict) << c.text;
    EXPECT_EQ(encoding::percent_decode_lenient(c.text), c.lenient) << c.text;
    EXPECT_EQ(encoding::percent_decode_lenient(c.text, encoding::Plus::kSpace), c.query) << c.text;
  }
}
