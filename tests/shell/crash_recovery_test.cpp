// Crashes of the page process over time → pause or error page; the error page's markup.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/crash_recovery.hpp"

namespace {

using norvek::CrashBackoff;
using std::chrono::milliseconds;
using std::chrono::seconds;

// One crash and the step it must produce. The time counts from the start of the sequence, not from
// the previous crash, and pause_ms means nothing when give_up is true.
struct Expected {
  double at_seconds;
  bool give_up;
  long pause_ms;
  int crashes;
};

struct BackoffCase {
  const char* name;
  std::vector<Expected> crashes;
};

void PrintTo(const BackoffCase& c, std::ostream* os) { *os << c.name; }

class Backoff : public testing::TestWithParam<BackoffCase> {};

// One CrashBackoff lives through the whole sequence, because each expected step depends on the
// crashes fed in before it.
TEST_P(Backoff, PausesThenGivesUp) {
  CrashBackoff backoff;
  // Starting an hour after the clock's zero keeps any look-back of a minute at a positive time.
  const auto start = CrashBackoff::Clock::time_point() + std::chrono::hours(1);
  for (const Expected& e : GetParam().crashes) {
    // The cast is needed because adding fractional seconds directly would give a time point that
    // does not convert implicitly to the clock's own type.
    const auto now = start + std::chrono::duration_cast<CrashBackoff::Clock::duration>(
                                 std::chrono::duration<double>(e.at_seconds));
    const CrashBackoff::Step step = backoff.on_crash(now);
    SCOPED_TRACE(testing::Message() << "crash at " << e.at_seconds << " s");
    EXPECT_EQ(step.give_up, e.give_up);
    if (!e.give_up) {
      EXPECT_EQ(step.pause, milliseconds(e.pause_ms));
    }
    EXPECT_EQ(step.crashes, e.crashes);
  }
}

// The count of recent crashes picks the step: 1 gives no pause, 2 gives 1000 ms, 3 gives 3000 ms
// and 4 gives up. In the last sequence the crash at 61 s no longer sees the one at 0 s but still
// sees the one at 30 s, so it counts 2. A crash exactly 60 s old is already out, and giving up
// clears the history.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Backoff,
    testing::Values(
        BackoffCase{"a lone crash is shown again at once", {{0, false, 0, 1}}},
        // The old window reloaded once and then stayed dead at the second crash within 10 s.
        BackoffCase{"a second crash soon after still reloads",
                    {{0, false, 0, 1}, {2, false, 1000, 2}}},
        BackoffCase{"a crash loop ends on the error page",
                    {{0, false, 0, 1}, {1, false, 1000, 2}, {3, false, 3000, 3}, {7, true, 0, 4}}},
        BackoffCase{"the retry after the error page starts afresh",
                    {{0, false, 0, 1},
                     {1, false, 1000, 2},
                     {2, false, 3000, 3},
                     {3, true, 0, 4},
                     {20, false, 0, 1},
                     {21, false, 1000, 2}}},
        BackoffCase{"crashes a minute apart never give up",
                    {{0, false, 0, 1},
                     {60, false, 0, 1},
                     {120, false, 0, 1},
                     {180, false, 0, 1},
                     {240, false, 0, 1}}},
        BackoffCase{"old crashes fall out of the minute",
                    {{0, false, 0, 1},
                     {30, false, 1000, 2},
                     {61, false, 1000, 2},
                     {62, false, 3000, 3},
                     {63, true, 0, 4}}}));

TEST(CrashPage, OffersARetryOfTheSamePageAndEscapesWhatItShows) {
  const std::string html = norvek::crash_page_html(
      "norvek://localhost/norvek.html?a=1&b=\"><script>x()</script>", "<b>falló</b>", 4);
  // The address must stay whole inside the quoted href: an unescaped quote would end the attribute
  // early and turn the rest into markup.
  EXPECT_NE(html.find("<a id=\"reintentar\" href=\"norvek://localhost/norvek.html?a=1&amp;b="
                      "&quot;&gt;&lt;script&gt;x()&lt;/script&gt;\">Reintentar</a>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("se cerró 4 veces seguidas (&lt;b&gt;falló&lt;/b&gt;)"), std::string::npos)
      << html;
  // The page carries no script element at all, so the retry has to work as an ordinary link.
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("<b>"), std::string::npos);
}

}  // namespace
