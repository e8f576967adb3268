/*
 * Decides by text comparison which Origin and Host values are accepted, and whether a text has the
 * form of an origin. No URL is parsed: known prefixes and suffixes are cut off and what remains
 * must match in full.
 */
#include "cors.hpp"

#include <algorithm>
#include <cctype>

#include "text.hpp"

namespace norvek::sandbox {
namespace {
bool starts_with(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// ":" followed by 1 to 5 digits.
bool is_port_suffix(const std::string& text) {
  if (text.size() < 2 || text.size() > 6 || text[0] != ':') return false;
  return std::all_of(text.begin() + 1, text.end(),
                     [](unsigned char c) { return std::isdigit(c) != 0; });
}
}  // namespace

bool origin_allowed(const std::string& origin, const AllowedOrigins& allowed) {
  if (origin == "norvek://localhost") return true;
  for (const auto& named : allowed.named) {
    if (origin == named) return true;
  }
  if (!allowed.loopback_pages) return false;
  for (const std::string base : {"http://127.0.0.1", "http://localhost"}) {
    if (!starts_with(origin, base)) continue;
    std::string rest = origin.substr(base.size());
    // The remainder must be empty or a port: ":3000" passes, while ".example" is refused, so a
    // longer host name that merely begins like a loopback one does not match.
    if (rest.empty() || is_port_suffix(rest)) return true;
  }
  return false;
}

bool is_origin(const std::string& text) {
  std::string rest;
  if (starts_with(text, "http://")) {
    rest = text.substr(7);
  } else if (starts_with(text, "https://")) {
    rest = text.substr(8);
  } else {
    return false;
  }
  const auto colon = rest.rfind(':');
  const std::string host = colon == std::string::npos ? rest : rest.substr(0, colon);
  if (colon != std::string::npos && !is_port_suffix(rest.substr(colon))) return false;
  if (host.empty() || host.size() > 253) return false;
  // This also refuses slashes, user names, brackets, a second colon and upper case.
  return std::all_of(host.begin(), host.end(), [](unsigned char c) {
    return std::islower(c) || std::isdigit(c) || c == '.' || c == '-';
  });
}

bool host_allowed(const std::string& host, unsigned short port) {
  const std::string suffix = ":" + std::to_string(port);
  std::string h = lower(host);
  // The port is required: for 8080, "LOCALHOST:8080" passes and "localhost" does not. Text that is
  // just the suffix has no name and is refused.
  if (h.size() <= suffix.size() ||
      h.compare(h.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return false;
  }
  std::string name = h.substr(0, h.size() - suffix.size());
  return name == "127.0.0.1" || name == "localhost" || name == "[::1]";
}

}  // namespace norvek::sandbox
