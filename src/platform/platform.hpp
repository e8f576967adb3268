// The platform backend: opens the window and runs the event loop until the last window
// closes. Returns the process exit status (0 on a normal close, 101 when start-up fails,
// after writing "error al iniciar Norvek Pro Desktop: <reason>" to standard error).
#pragma once

#include "shell/app_context.hpp"

namespace norvek::platform {

int run(const AppContext& context);

}  // namespace norvek::platform
