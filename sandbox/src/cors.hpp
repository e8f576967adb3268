// Who may talk to the sandbox: browser origins that may read its answers (the desktop shell's
// fixed origin and loopback pages of the tests) and the Host names it answers to (loopback with
// its own port, so that a rebound DNS name cannot reach it). Nothing else.
#pragma once

#include <string>

namespace norvek::sandbox {

bool origin_allowed(const std::string& origin);
bool host_allowed(const std::string& host, unsigned short port);

}  // namespace norvek::sandbox
