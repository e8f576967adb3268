// Base64, hexadecimal and percent encodings, written once for the shell and the sandbox. Every
// decoder answers bytes: nothing here checks or repairs UTF-8, callers that need text do.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace norvek::encoding {

// RFC 4648's two forms: the standard alphabet padded with "=", and the URL alphabet ("-", "_")
// unpadded, as JWT-shaped tokens carry it.
enum class Base64 { kStandard, kUrl };
// Whether white space inside base64 text is refused or skipped (line-wrapped MIME text).
enum class Spaces { kRefused, kSkipped };

std::string base64_encode(std::string_view bytes, Base64 form = Base64::kStandard);
// Strict: only the form's alphabet; kStandard needs a length of 4n with "=" only as the last one
// or two characters (the unused low bits of its last group are not checked); kUrl takes no "=",
// refuses a length of 4n+1 (a lone last character carries no byte) and unused bits that are set,
// so a token has one text only.
std::optional<std::string> base64_decode(std::string_view text, Base64 form = Base64::kStandard,
                                         Spaces spaces = Spaces::kRefused);

std::string hex_encode(std::string_view bytes);  // lower case, two digits a byte
int hex_digit(char c);                           // 0 to 15, -1 for any other character

// "%XX" escapes, either case. Strict: a "%" without two hex digits after it makes the text
// invalid (paths and names that must mean one thing).
std::optional<std::string> percent_decode_strict(std::string_view text);
// Lenient: a malformed escape stays as written; with kSpace a "+" is a space, as in a query.
enum class Plus { kKept, kSpace };
std::string percent_decode_lenient(std::string_view text, Plus plus = Plus::kKept);

}  // namespace norvek::encoding
