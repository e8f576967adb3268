// Which browser origins may read the sandbox's answers: the desktop shell's fixed origin and
// loopback pages of the tests. Nothing else.
#pragma once

#include <string>

namespace norvek::sandbox {

bool origenPermitido(const std::string& origin);

}  // namespace norvek::sandbox
