/*
 * Cuts the host out of an address by string search and compares it with the loopback spellings; no
 * name is resolved. Scheme, path, user info and port are stripped in that order, and a host that
 * is neither bracketed nor "localhost" goes to the IPv4 check.
 */
#include "shell/loopback_url.hpp"

#include <cctype>
#include <string>

namespace norvek::shell {
namespace {

bool is_ipv4_loopback(std::string_view host) {
  // Four decimal parts of at most three digits, each 0 to 255, the first 127.
  int parts = 0;
  std::size_t at = 0;
  // `at` may equal the size, so an empty host or a final dot yields an empty part and is refused.
  while (at <= host.size()) {
    const std::size_t dot = host.find('.', at);
    const std::string_view part =
        host.substr(at, dot == std::string_view::npos ? std::string_view::npos : dot - at);
    if (part.empty() || part.size() > 3) return false;
    int value = 0;
    for (char c : part) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
      value = value * 10 + (c - '0');
    }
    if (value > 255 || (parts == 0 && value != 127)) return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    at = dot + 1;
  }
  return parts == 4;
}

}  // namespace

bool is_loopback_url(std::string_view url) {
  const std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos || scheme_end == 0) return false;
  std::string_view rest = url.substr(scheme_end + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  const std::size_t at = rest.rfind('@');
  if (at != std::string_view::npos) rest = rest.substr(at + 1);
  std::string host;
  if (!rest.empty() && rest.front() == '[') {
    const std::size_t close = rest.find(']');
    if (close == std::string_view::npos) return false;
    host = std::string(rest.substr(1, close - 1));
    return host == "::1" || host == "0:0:0:0:0:0:0:1";
  }
  host = std::string(rest.substr(0, rest.find(':')));
  for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // One root dot is accepted, so "localhost." matches too.
  if (!host.empty() && host.back() == '.') host.pop_back();
  return host == "localhost" || is_ipv4_loopback(host);
}

}  // namespace norvek::shell
