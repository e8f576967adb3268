// Addresses pages ask for → where they go, and what a navigation is allowed to do with them.
#include <gtest/gtest.h>

#include <string>

#include "shell/link_policy.hpp"

namespace {

using norvek::AddressRoute;
using norvek::decide_navigation;
using norvek::NavigationRequest;
using norvek::NavigationVerdict;
using norvek::route_of;

constexpr char kOrigin[] = "norvek://localhost";

struct RouteCase {
  std::string uri;
  AddressRoute route;
};

// GoogleTest finds this overload through the namespace of RouteCase, so the two have to stay
// together. A failing case then shows its address instead of a dump of the object's bytes.
void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.uri; }

// Each RouteCase in the list below becomes a test of its own, so one wrong route does not hide the
// others.
class RouteOf : public testing::TestWithParam<RouteCase> {};

TEST_P(RouteOf, SendsTheAddressWhereItBelongs) {
  EXPECT_EQ(route_of(GetParam().uri, kOrigin), GetParam().route);
}

// Schemes match without regard to case but as a whole: "HTTP:" goes outside, "httpx:" is refused.
// A blob is judged by the origin written inside it, so the shop's own is inside while one from
// another origin or from "null" is refused. Of the about: pages listed, only blank and srcdoc are
// inside. The empty address is inside too, which a window opened without an address needs.
// Relative addresses, and those with a leading space, are refused rather than completed or
// trimmed. A scheme missing from the accepted ones falls to kRefused, so a new kind of link needs
// its own case here.
INSTANTIATE_TEST_SUITE_P(
    Addresses, RouteOf,
    testing::Values(
        // The shop's own pages and what they make.
        RouteCase{"", AddressRoute::kInside},
        RouteCase{"norvek://localhost", AddressRoute::kInside},
        RouteCase{"norvek://localhost/norvek.html?v=2#x", AddressRoute::kInside},
        RouteCase{"NORVEK://localhost/index.html", AddressRoute::kInside},
        RouteCase{"about:blank", AddressRoute::kInside},
        RouteCase{"about:srcdoc", AddressRoute::kInside},
        RouteCase{"blob:norvek://localhost/2b1c0e6a-9f1d-4d38-8e8a-5b6f0d7a1c11",
                  AddressRoute::kInside},
        RouteCase{"data:text/html,<p>hola</p>", AddressRoute::kInside},
        // Another host under the shell's scheme is not the shell's origin.
        RouteCase{"norvek://localhost.evil/index.html", AddressRoute::kRefused},
        RouteCase{"norvek://evil/index.html", AddressRoute::kRefused},
        RouteCase{"blob:https://evil.example/2b1c0e6a", AddressRoute::kRefused},
        RouteCase{"blob:null/2b1c0e6a", AddressRoute::kRefused},
        RouteCase{"about:config", AddressRoute::kRefused},
        // What the desktop may open.
        RouteCase{"https://wa.me/51987654321?text=Hola", AddressRoute::kOutside},
        RouteCase{"https://api.whatsapp.com/send?phone=51987654321", AddressRoute::kOutside},
        RouteCase{"HTTP://example.com/", AddressRoute::kOutside},
        RouteCase{"whatsapp://send?phone=51987654321", AddressRoute::kOutside},
        RouteCase{"mailto:ventas@example.com", AddressRoute::kOutside},
        RouteCase{"tel:+51987654321", AddressRoute::kOutside},
        // Everything else goes nowhere.
        RouteCase{"smb://x/share", AddressRoute::kRefused},
        RouteCase{"file:///etc/passwd", AddressRoute::kRefused},
        RouteCase{"javascript:alert(1)", AddressRoute::kRefused},
        RouteCase{"ms-settings:privacy", AddressRoute::kRefused},
        RouteCase{"x-inventado://abrir", AddressRoute::kRefused},
        RouteCase{"httpx://example.com/", AddressRoute::kRefused},
        RouteCase{"//example.com/", AddressRoute::kRefused},
        RouteCase{"index.html", AddressRoute::kRefused},
        RouteCase{"1http://example.com", AddressRoute::kRefused},
        RouteCase{" https://example.com", AddressRoute::kRefused}));

// The name describes the situation and is what a failure prints, since several cases share an
// address and differ only in gesture, window, frame or body.
struct NavigationCase {
  const char* name;
  NavigationRequest request;
  NavigationVerdict verdict;
};

void PrintTo(const NavigationCase& c, std::ostream* os) { *os << c.name; }

class DecideNavigation : public testing::TestWithParam<NavigationCase> {};

// The whole request is judged together with the origin. The same address can load, be handed off,
// be downloaded or be refused depending on the other members.
TEST_P(DecideNavigation, GivesTheVerdict) {
  EXPECT_EQ(decide_navigation(GetParam().request, kOrigin), GetParam().verdict);
}

// Sets only the address and the gesture and leaves the rest at the defaults of NavigationRequest.
// The cases built on it count on those defaults meaning a main-frame navigation in the existing
// window without a body. The gesture is false unless a case asks for it, so a plain call stands
// for a script acting alone.
NavigationRequest page(const char* uri, bool gesture = false) {
  NavigationRequest r;
  r.uri = uri;
  r.user_gesture = gesture;
  return r;
}
// Differs from page() only in new_window, so a pair of cases with the same address shows what the
// new window alone changes.
NavigationRequest window(const char* uri, bool gesture = false) {
  NavigationRequest r = page(uri, gesture);
  r.new_window = true;
  return r;
}
// Clears main_frame, which matters for web addresses: an https page may load in a frame unasked,
// while the same request for the main frame is refused.
NavigationRequest frame(const char* uri, bool gesture = false) {
  NavigationRequest r = page(uri, gesture);
  r.main_frame = false;
  return r;
}
// Takes the request by value and returns the changed copy, so it can wrap page() or window()
// without losing the gesture or window flag already set.
NavigationRequest posted(NavigationRequest r) {
  r.sends_body = true;
  return r;
}

// An outside address needs a gesture to be handed off: the wa.me link in a new window gives
// kHandOff when clicked and kRefuse when a script opens it. A gesture does not rescue a refused
// scheme such as smb:, nor a request that sends a body. Frames may load web pages unasked, but a
// mailto: there still needs the click. Own blobs and data documents never load in a new window: a
// click turns them into kDownload, a script gets kRefuse. The blank window is the exception and
// loads without a gesture, because printing opens it after the click has passed.
INSTANTIATE_TEST_SUITE_P(
    Navigations, DecideNavigation,
    testing::Values(
        NavigationCase{"sign-in to sale page", page("norvek://localhost/norvek.html"),
                       NavigationVerdict::kLoad},
        NavigationCase{"blank print window after a backend answer", window(""),
                       NavigationVerdict::kLoad},
        NavigationCase{"ticket preview frame", frame("about:srcdoc"), NavigationVerdict::kLoad},
        NavigationCase{"installer listing frame", frame("https://descargas.example/lista/"),
                       NavigationVerdict::kLoad},
        NavigationCase{"WhatsApp link clicked", window("https://wa.me/51987654321", true),
                       NavigationVerdict::kHandOff},
        NavigationCase{"mail link clicked in the page", page("mailto:a@example.com", true),
                       NavigationVerdict::kHandOff},
        NavigationCase{"phone link clicked inside a frame", frame("tel:+51987654321", true),
                       NavigationVerdict::kHandOff},
        NavigationCase{"script opens a web window unasked", window("https://evil.example/"),
                       NavigationVerdict::kRefuse},
        NavigationCase{"script moves the page away unasked", page("https://evil.example/"),
                       NavigationVerdict::kRefuse},
        NavigationCase{"script opens WhatsApp unasked", window("https://wa.me/51987654321"),
                       NavigationVerdict::kRefuse},
        NavigationCase{"script opens an smb share", window("smb://x"), NavigationVerdict::kRefuse},
        NavigationCase{"click on an smb share", page("smb://x", true), NavigationVerdict::kRefuse},
        NavigationCase{"click on a made-up scheme", window("x-inventado://abrir", true),
                       NavigationVerdict::kRefuse},
        NavigationCase{"click on a local file", page("file:///etc/passwd", true),
                       NavigationVerdict::kRefuse},
        NavigationCase{"form posted outside by script", posted(page("http://127.0.0.1:9/")),
                       NavigationVerdict::kRefuse},
        NavigationCase{"form posted outside by a click", posted(page("http://127.0.0.1:9/", true)),
                       NavigationVerdict::kRefuse},
        NavigationCase{"form posted into a new window", posted(window("https://a.example/", true)),
                       NavigationVerdict::kRefuse},
        NavigationCase{"mail link in a frame unasked", frame("mailto:a@example.com"),
                       NavigationVerdict::kRefuse},
        NavigationCase{"data document in a frame", frame("data:text/html,x"),
                       NavigationVerdict::kLoad},
        NavigationCase{"own blob in a new window by script", window("blob:norvek://localhost/1"),
                       NavigationVerdict::kRefuse},
        NavigationCase{"own blob link clicked into a new window",
                       window("blob:norvek://localhost/1", true), NavigationVerdict::kDownload},
        NavigationCase{"data document clicked into a new window",
                       window("data:text/html,<script>x</script>", true),
                       NavigationVerdict::kDownload},
        NavigationCase{"data document opened by script", window("DATA:text/html,x"),
                       NavigationVerdict::kRefuse},
        NavigationCase{"own blob posted into a new window",
                       posted(window("blob:norvek://localhost/1", true)),
                       NavigationVerdict::kRefuse},
        NavigationCase{"own blob replacing the page (the response step saves it)",
                       page("blob:norvek://localhost/1"), NavigationVerdict::kLoad},
        NavigationCase{"another origin's blob clicked into a new window",
                       window("blob:https://evil.example/1", true), NavigationVerdict::kRefuse}));

}  // namespace
