#include "cors.hpp"

#include <regex>

namespace norvek::sandbox {

bool origenPermitido(const std::string& origin) {
  if (origin == "norvek://localhost") return true;
  static const std::regex loopback(R"(http://(127\.0\.0\.1|localhost)(:[0-9]{1,5})?)");
  return std::regex_match(origin, loopback);
}

}  // namespace norvek::sandbox
