// Start-up report of the test builds and of the bench's bare window: when a page has finished
// loading, print the wall clock twice, so bench/run-startup.sh can compare both programs alike.
//   norvek-test: load <µs> <uri>        WebKitGTK's load-finished signal. It arrives after the
//                                       page's first paint, not at its load event.
//   norvek-test: load-event <µs> <uri>  the page's own load event, read from its navigation timing.
#pragma once

#include <webkit2/webkit2.h>

namespace norvek::platform {

void report_load(WebKitWebView* view);

}  // namespace norvek::platform
