#include "shell/app_context.hpp"

#include <stdexcept>

namespace norvek {

const char* program_version() { return NORVEK_VERSION; }

AppContext build_app_context() {
  AppContext context(norvek_pages_table());
  if (context.assets.find("/index.html") == nullptr) {
    throw std::runtime_error("the asset table has no start page /index.html");
  }
  return context;
}

}  // namespace norvek
