// The shell's own texts (file chooser, print dialog, the webview's controls and messages) are
// Spanish whatever the machine's language: shops use the program in Spanish only.
#pragma once

namespace norvek::platform {

// Call before GTK starts and before any web process is spawned: both read the environment.
void use_spanish_texts();

}  // namespace norvek::platform
