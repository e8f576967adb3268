#pragma once

#include <functional>
#include <string>

namespace norvek {

// Runs `work` on a fresh thread with an 8 MiB stack and joins it. Returns false (with
// `error` set) when the thread cannot be created.
bool run_on_large_stack(const std::function<void()>& work, std::string& error);

}  // namespace norvek
