// Where an address asked for by a page belongs: in the shell's window, in the desktop's own
// program for it (browser, mail, phone, WhatsApp), or nowhere. No platform calls, so every
// backend decides alike.
#pragma once

#include <string>
#include <string_view>

namespace norvek {

enum class AddressRoute {
  kInside,   // the shell's origin, blank windows, the page's own blobs and data
  kOutside,  // http(s), mailto:, tel:, whatsapp:
  kRefused,  // any other scheme: file:, javascript:, smb:, made-up ones
};

// `origin` is the shell's own, e.g. "norvek://localhost".
AddressRoute route_of(std::string_view uri, std::string_view origin);

struct NavigationRequest {
  std::string_view uri;
  bool new_window = false;  // a new window, or a page replacing the whole window
  // False for a frame inside a page. A backend that cannot tell (WebKitGTK at this step) says
  // true, so outside frames need a click too.
  bool main_frame = true;
  bool user_gesture = false;  // a click or key press started it
  bool sends_body = false;    // a form POST or any other method than GET
};

enum class NavigationVerdict {
  kLoad,      // the webview loads it where it was asked for
  kHandOff,   // the desktop opens it; the webview never requests it
  kRefuse,    // nothing happens
  kDownload,  // saved as a file, never shown: the page's own blob or data asked for in a window
};

// A blob: or data: document runs with the origin of the page that made it, so in a window of
// its own it would read the shop's storage. Such an address is a file to save, never a page.
bool is_page_made_document(std::string_view uri);

NavigationVerdict decide_navigation(const NavigationRequest& request, std::string_view origin);

// The scheme of an absolute address, lower-cased; empty when there is none.
std::string scheme_of(std::string_view uri);

}  // namespace norvek
