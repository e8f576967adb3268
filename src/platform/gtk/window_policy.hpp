// How the shell's web views treat what pages ask beyond their own page: new windows (the
// ticket print window), outside addresses, downloads, device permissions, crashes.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace norvek::platform {

struct WindowPolicy {
  std::string origin;       // "norvek://localhost"
  std::string popup_title;  // title of a new window whose page has none
  // Test builds: print each address the desktop would open, and each refused one, to standard
  // output instead of opening anything.
  bool record_hand_offs = false;
};

void install_window_policy(WebKitWebView* view, const WindowPolicy& policy);
// Downloads started by a page are saved in the user's download folder under their own name.
void install_download_handling(WebKitWebContext* context);

}  // namespace norvek::platform
