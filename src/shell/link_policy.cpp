#include "shell/link_policy.hpp"

#include <array>

namespace norvek {
namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The origin itself, or anything under it: "norvek://localhost", "/x", "?v=1", "#a". A longer
// host such as "norvek://localhost.evil" is someone else. Schemes compare in any case.
bool under_origin(std::string_view uri, std::string_view origin) {
  const std::string scheme = scheme_of(origin);
  if (scheme.empty() || scheme_of(uri) != scheme) return false;
  uri.remove_prefix(scheme.size());
  origin.remove_prefix(scheme.size());
  if (!starts_with(uri, origin)) return false;
  if (uri.size() == origin.size()) return true;
  const char next = uri[origin.size()];
  return next == '/' || next == '?' || next == '#';
}

constexpr std::array<std::string_view, 5> kOutsideSchemes = {"http", "https", "mailto", "tel",
                                                             "whatsapp"};

}  // namespace

std::string scheme_of(std::string_view uri) {
  // scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":"
  if (uri.empty() || !is_alpha(uri[0])) return {};
  std::string scheme;
  for (const char c : uri) {
    if (c == ':') return scheme;
    if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return {};
    scheme += lower(c);
  }
  return {};
}

AddressRoute route_of(std::string_view uri, std::string_view origin) {
  if (uri.empty()) return AddressRoute::kInside;  // window.open('')
  const std::string scheme = scheme_of(uri);
  if (scheme.empty()) return AddressRoute::kRefused;
  if (scheme == scheme_of(origin)) {
    return under_origin(uri, origin) ? AddressRoute::kInside : AddressRoute::kRefused;
  }
  if (scheme == "about") {
    const std::string_view rest = uri.substr(6);
    return rest == "blank" || rest == "srcdoc" ? AddressRoute::kInside : AddressRoute::kRefused;
  }
  // A blob belongs to the origin that made it; only the shell's own are its pages' content.
  if (scheme == "blob") {
    return under_origin(uri.substr(5), origin) ? AddressRoute::kInside : AddressRoute::kRefused;
  }
  if (scheme == "data") return AddressRoute::kInside;
  for (const std::string_view outside : kOutsideSchemes) {
    if (scheme == outside) return AddressRoute::kOutside;
  }
  return AddressRoute::kRefused;
}

bool is_page_made_document(std::string_view uri) {
  const std::string scheme = scheme_of(uri);
  return scheme == "blob" || scheme == "data";
}

NavigationVerdict decide_navigation(const NavigationRequest& request, std::string_view origin) {
  const AddressRoute route = route_of(request.uri, origin);
  if (route == AddressRoute::kRefused) return NavigationVerdict::kRefuse;
  // Frames may show the page's own blobs and data (a frame shares the page's look and rules);
  // a new window would run them as the shop, so only a click saves them.
  if (route == AddressRoute::kInside && request.new_window && is_page_made_document(request.uri)) {
    return request.user_gesture && !request.sends_body ? NavigationVerdict::kDownload
                                                       : NavigationVerdict::kRefuse;
  }
  if (route == AddressRoute::kInside) return NavigationVerdict::kLoad;
  const bool whole_window = request.main_frame || request.new_window;
  const std::string scheme = scheme_of(request.uri);
  const bool web = scheme == "http" || scheme == "https";
  // Outside content embedded in a page (the installer listing) loads in its frame, as in any
  // browser; it never replaces the page.
  if (!whole_window && web) return NavigationVerdict::kLoad;
  // Only a person's click hands an address to the desktop, and only one that a browser can open
  // again by itself: a form's body would be lost, and is not ours to send elsewhere.
  if (request.user_gesture && !request.sends_body) return NavigationVerdict::kHandOff;
  return NavigationVerdict::kRefuse;
}

}  // namespace norvek
