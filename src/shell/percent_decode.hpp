#pragma once

#include <string>
#include <string_view>

namespace norvek {

// Decodes %XX escapes; malformed escapes stay as they are. The result may hold any byte.
std::string percent_decode(std::string_view text);

}  // namespace norvek
