// What a window does when the process that draws its pages dies: show the page again after a
// growing pause, and after repeated deaths stop and show the shell's own page with a retry.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace norvek {

class CrashBackoff {
 public:
  using Clock = std::chrono::steady_clock;

  struct Step {
    bool give_up = false;                // show the error page instead of the page
    std::chrono::milliseconds pause{0};  // before showing the page again
    int crashes = 0;                     // within the last minute, this one included
  };

  // Giving up forgets the crashes, so the error page's retry starts afresh.
  Step on_crash(Clock::time_point now);

 private:
  std::vector<Clock::time_point> recent_;
};

// The shell's own error page, in Spanish. `retry_uri` is what its button opens; `reason` says
// how the process ended. Both are escaped.
std::string crash_page_html(std::string_view retry_uri, std::string_view reason, int crashes);

}  // namespace norvek
