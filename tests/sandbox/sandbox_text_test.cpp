// Text rules of the sandbox: parameter texts, check digits, amounts in words, passwords.
#include <gtest/gtest.h>

#include "password.hpp"
#include "text.hpp"

using namespace norvek::sandbox;

// In this notation a pair of pipes takes the place of quotes. Keys come in lower case and are
// looked up in upper case, so "fecha" is read as "FECHA". A quoted empty value stays present as
// "".
TEST(SandboxText, PipeObjectsReadQuotedAndBareValues) {
  auto quoted = parse_pipe_object("{|fecha|:|2026-09-08|,|cliente|:||,|ncodalmacen|:|0|}");
  ASSERT_TRUE(quoted);
  EXPECT_EQ(quoted->at("FECHA"), "2026-09-08");
  EXPECT_EQ(quoted->at("CLIENTE"), "");
  EXPECT_EQ(quoted->at("NCODALMACEN"), "0");
  // A bare value ends where a comma is followed by the pipe of the next key, not at just any
  // comma: the one in "A: 1,\nB: 2" is followed by a newline and stays in the value.
  auto bare = parse_pipe_object(
      "{|caccion|:cierrecaja,|cnombreticketera|:principal1,|ctexto|:A: 1,\nB: 2}");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->at("CNOMBRETICKETERA"), "principal1");
  EXPECT_EQ(bare->at("CTEXTO"), "A: 1,\nB: 2");
  EXPECT_FALSE(parse_pipe_object("caccion=listarprecios"));
  EXPECT_FALSE(parse_pipe_object("{}"));
}

// The bytes C2 AC are "¬" in UTF-8. Delimiters are removed, not escaped, so "x|y" comes back as
// "xy". The column names form the first row, and each row ends with "¬", the last one too.
TEST(SandboxText, RowTextDropsDelimitersFromValues) {
  RowText rows({"A", "B"});
  rows.add({"x|y", "z\xC2\xACw"});
  EXPECT_EQ(rows.str(), "A|B\xC2\xACxy|zw\xC2\xAC");
}

// The eleventh digit checks the first ten under weights 5,4,3,2,7,6,5,4,3,2. For 2060123456 the
// sum is 105, 105 mod 11 is 6, and 11 - 6 gives 5, so a final 0 fails.
TEST(SandboxText, RucCheckDigitAndAmountsInWords) {
  EXPECT_TRUE(ruc_is_valid("20601234565"));
  EXPECT_FALSE(ruc_is_valid("20601234560"));
  EXPECT_FALSE(ruc_is_valid("2060123456"));
  struct {
    double amount;
    const char* words;
  } cases[] = {{7.38, "SIETE CON 38/100 SOLES"},
               {0, "CERO CON 00/100 SOLES"},
               {21, "VEINTIUNO CON 00/100 SOLES"},
               {100, "CIEN CON 00/100 SOLES"},
               {1050.5, "MIL CINCUENTA CON 50/100 SOLES"},
               {2345.1, "DOS MIL TRESCIENTOS CUARENTA Y CINCO CON 10/100 SOLES"}};
  for (const auto& c : cases) EXPECT_EQ(amount_in_words(c.amount), c.words) << c.amount;
}

TEST(SandboxText, DaysAreTenAsciiCharactersInTheIsoForm) {
  // Only the shape is checked: month 13 and day 45 pass, so a true result does not prove that the
  // date exists.
  for (const char* day : {"2026-09-08", "0000-00-00", "2026-13-45"}) {
    EXPECT_TRUE(is_iso_day(day)) << day;
  }
  // The bytes D9 A2 are an Arabic-Indic digit two, which must not count as a digit. Its literal is
  // split because a hex escape would otherwise swallow the "026" after it.
  for (const char* day : {"", "2026-9-08", "2026-09-8", "2026-09-081", " 2026-09-08", "2026-09-08 ",
                          "2026/09/08", "20260908", "2026-09-0a",
                          "\xd9\xa2"
                          "026-09-08",
                          "2026-09-08T00:00"}) {
    EXPECT_FALSE(is_iso_day(day)) << day;
  }
}

// Host names and media types compare without case; names with accents keep their bytes.
TEST(SandboxText, CaseFoldingTouchesAsciiLettersOnly) {
  // Folding leaves the bytes of "Ñ" and "Ú" alone, so "ÑANDÚ" becomes "ÑandÚ" and not "ñandú".
  const std::pair<std::string, std::string> cases[] = {
      {"LocalHost:61869", "localhost:61869"},
      {"Image/JPEG", "image/jpeg"},
      {"ÑANDÚ Café", "ÑandÚ café"},
      {"", ""},
  };
  for (const auto& [text, folded] : cases) {
    EXPECT_EQ(lower(text), folded) << text;
    EXPECT_TRUE(iequals(lower(text), text)) << text;
  }
}

TEST(SandboxText, PasswordsAreStoredSaltedAndCheckedExactly) {
  std::string stored = hash_password("maria123", "sal-1");
  EXPECT_EQ(stored.find("maria123"), std::string::npos);
  EXPECT_TRUE(verify_password("maria123", stored));
  EXPECT_FALSE(verify_password("maria124", stored));
  // A stored text that is not in the hash format is refused, never compared as a plain password.
  EXPECT_FALSE(verify_password("maria123", "texto-plano"));
  EXPECT_NE(stored, hash_password("maria123", "sal-2"));
  // Hashes stored before keep verifying: the published PBKDF2-HMAC-SHA256 vector ("passwd",
  // "salt", 1 iteration), first 32 bytes.
  EXPECT_TRUE(verify_password(
      "passwd",
      "pbkdf2-sha256$1$salt$55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"));
}
