// Who may talk to the sandbox: browser origins that may read its answers (the desktop shell's
// fixed origin always; loopback pages only for the tests, or origins named at start) and the Host
// names it answers to (loopback with its own port, so that a rebound DNS name cannot reach it).
// Nothing else: a page of another local program must not drive it.
#pragma once

#include <string>
#include <vector>

namespace norvek::sandbox {

struct AllowedOrigins {
  bool loopback_pages = false;     // any http://127.0.0.1[:port] or http://localhost[:port]
  std::vector<std::string> named;  // exact origins, as --allow-origin gives them
};

bool origin_allowed(const std::string& origin, const AllowedOrigins& allowed);
// "http(s)://host[:port]" with nothing after it, as a browser writes an Origin header.
bool is_origin(const std::string& text);
bool host_allowed(const std::string& host, unsigned short port);

}  // namespace norvek::sandbox
