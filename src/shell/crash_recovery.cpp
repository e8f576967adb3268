/*
 * Decides from the times of recent crashes whether a page is shown again after a pause or given up
 * on, and builds the HTML shown in the second case. CrashBackoff keeps its only state in a list of
 * times, pruned at each crash; the page builder is stateless and takes the count as an argument.
 */
#include "shell/crash_recovery.hpp"

#include <algorithm>
#include <array>

namespace norvek {
namespace {

using std::chrono::milliseconds;

constexpr auto kMemory = std::chrono::seconds(60);
// One crash is shown again at once; a page that keeps killing its process gets pauses, then
// the error page.
constexpr std::array<milliseconds, 3> kPauses = {milliseconds(0), milliseconds(1000),
                                                 milliseconds(3000)};

std::string escape_html(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

CrashBackoff::Step CrashBackoff::on_crash(Clock::time_point now) {
  // Pruning comes first because the size of the list drives both the count and the pause. A crash
  // exactly 60 seconds old is already dropped.
  recent_.erase(std::remove_if(recent_.begin(), recent_.end(),
                               [&](Clock::time_point t) { return now - t >= kMemory; }),
                recent_.end());
  Step step;
  step.crashes = static_cast<int>(recent_.size()) + 1;
  // Crashes at 0, 5 and 10 s get pauses of 0, 1000 and 3000 ms; a fourth at 20 s gives up with
  // `crashes` = 4, and the next one counts as 1 again.
  if (recent_.size() >= kPauses.size()) {
    recent_.clear();
    step.give_up = true;
    return step;
  }
  // The size is at most 2 here, so the index is valid. It is read before the push, which gives the
  // first crash the zero pause.
  step.pause = kPauses[recent_.size()];
  recent_.push_back(now);
  return step;
}

std::string crash_page_html(std::string_view retry_uri, std::string_view reason, int crashes) {
  std::string html =
      "<!DOCTYPE html><html lang=\"es\"><head><meta charset=\"utf-8\">"
      "<title>Norvek Pro no pudo mostrar la página</title><style>"
      "body{margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;"
      "background:#062318;color:#f2f7f4;font:16px system-ui,sans-serif}"
      "main{max-width:32em;padding:2em;text-align:center}"
      "h1{font-size:1.5em}p{line-height:1.5}"
      "a{display:inline-block;margin-top:1em;padding:.75em 2em;border-radius:.5em;"
      "background:#1f9d55;color:#fff;font-weight:bold;text-decoration:none}"
      "</style></head><body><main>"
      "<h1>Norvek Pro no pudo mostrar la página</h1>"
      "<p id=\"detalle\">El proceso que dibuja las páginas se cerró ";
  html += std::to_string(crashes);
  html += crashes == 1 ? " vez" : " veces";
  html += " seguidas (";
  html += escape_html(reason);
  html +=
      ").</p>"
      "<a id=\"reintentar\" href=\"";
  html += escape_html(retry_uri);
  html += "\">Reintentar</a></main></body></html>";
  return html;
}

}  // namespace norvek
