// Entry point: build the context on an 8 MiB thread, then hand it to the platform backend.
// `--version` prints the version and ends; every other argument is ignored, as before.
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <string>

#include "platform/platform.hpp"
#include "shell/allocator_tuning.hpp"
#include "shell/app_context.hpp"
#include "shell/context_thread.hpp"

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::cout << "Norvek Pro Desktop " << norvek::program_version() << "\n";
    return 0;
  }
  norvek::tune_allocator_for_assets();
  std::optional<norvek::AppContext> context;
  std::string build_error;
  std::string thread_error;
  const bool ran = norvek::run_on_large_stack(
      [&] {
        try {
          context.emplace(norvek::build_app_context());
        } catch (const std::exception& e) {
          build_error = e.what();
        }
      },
      thread_error);
  if (!ran) {
    std::cerr << "unable to create thread with 8MiB stack\n";
    return 101;
  }
  if (!context) {
    std::cerr << (build_error.empty() ? "unable to build the application context" : build_error)
              << "\n";
    return 101;
  }
  return norvek::platform::run(*context);
}
