/*
 * Splits a multipart/form-data body into its parts, all or nothing: a malformed piece makes the
 * whole result nullopt. parse_multipart takes the boundary from the content type, then moves one
 * position through the body from delimiter to delimiter, and uses parameter both for that boundary
 * and for each part's name and filename.
 */
#include "multipart.hpp"

#include <cctype>

#include "text.hpp"

namespace norvek::sandbox {
namespace {
constexpr std::size_t kMaxParts = 16;
constexpr std::size_t kMaxBoundary = 70;  // RFC 2046

std::string unquote(std::string v) {
  v = trim(v);
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  return v;
}

// "form-data; name=\"file\"; filename=\"a.pdf\"" → the value of one parameter.
std::optional<std::string> parameter(const std::string& header, const std::string& key) {
  std::size_t pos = 0;
  bool in_quotes = false;
  std::size_t start = 0;
  while (pos <= header.size()) {
    // An imagined ';' past the end closes the last parameter. Semicolons inside quotes do not
    // split, so filename="a;b.pdf" stays whole.
    char c = pos < header.size() ? header[pos] : ';';
    if (c == '"') in_quotes = !in_quotes;
    if (c == ';' && !in_quotes) {
      std::string piece = trim(header.substr(start, pos - start));
      auto eq = piece.find('=');
      if (eq != std::string::npos && iequals(trim(piece.substr(0, eq)), key)) {
        return unquote(piece.substr(eq + 1));
      }
      start = pos + 1;
    }
    ++pos;
  }
  return std::nullopt;
}
}  // namespace

std::optional<std::vector<FormPart>> parse_multipart(const std::string& content_type,
                                                     const std::string& body) {
  auto semicolon = content_type.find(';');
  if (!iequals(trim(content_type.substr(0, semicolon)), "multipart/form-data")) return std::nullopt;
  auto boundary = parameter(content_type, "boundary");
  if (!boundary || boundary->empty() || boundary->size() > kMaxBoundary) return std::nullopt;
  const std::string delimiter = "--" + *boundary;

  std::vector<FormPart> parts;
  // Text before the first delimiter is skipped.
  std::size_t pos = body.find(delimiter);
  if (pos == std::string::npos) return std::nullopt;
  pos += delimiter.size();
  while (true) {
    // pos may equal body.size() here; compare then sees an empty piece and matches neither case,
    // so a truncated body ends in nullopt.
    if (body.compare(pos, 2, "--") == 0) return parts;  // closing delimiter
    // The closing delimiter is tested first, so exactly 16 parts are accepted and a 17th rejects
    // the body.
    if (body.compare(pos, 2, "\r\n") != 0 || parts.size() == kMaxParts) return std::nullopt;
    pos += 2;
    auto head_end = body.find("\r\n\r\n", pos);
    if (head_end == std::string::npos) return std::nullopt;
    FormPart part;
    bool form_data = false;
    // The bound takes in the CRLF at head_end, which ends the last header line; every find in this
    // loop therefore succeeds.
    for (std::size_t line = pos; line < head_end + 2;) {
      auto eol = body.find("\r\n", line);
      std::string header = body.substr(line, eol - line);
      auto colon = header.find(':');
      if (colon != std::string::npos) {
        std::string key = trim(header.substr(0, colon));
        std::string value = trim(header.substr(colon + 1));
        if (iequals(key, "Content-Disposition")) {
          auto kind = value.substr(0, value.find(';'));
          form_data = iequals(trim(kind), "form-data");
          part.name = parameter(value, "name").value_or("");
          part.filename = parameter(value, "filename").value_or("");
        } else if (iequals(key, "Content-Type")) {
          part.content_type = value;
        }
      }
      line = eol + 2;
    }
    if (!form_data) return std::nullopt;
    std::size_t content = head_end + 4;
    // The CRLF before a delimiter belongs to the delimiter, not the content. With an empty part it
    // sits right at content, giving an empty body.
    auto end = body.find("\r\n" + delimiter, content);
    if (end == std::string::npos) return std::nullopt;
    part.body = body.substr(content, end - content);
    parts.push_back(std::move(part));
    // Steps over that CRLF and the delimiter, leaving pos where the loop expects it: on "--" or a
    // line end.
    pos = end + 2 + delimiter.size();
  }
}

}  // namespace norvek::sandbox
