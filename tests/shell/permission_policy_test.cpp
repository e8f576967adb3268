// Device permissions: the shop's own origin gets the camera, microphone, notifications and the
// device names; no other document does, and nobody gets the screen or anything else.
#include <gtest/gtest.h>

#include <string>

#include "shell/permission_policy.hpp"

namespace {

using norvek::allow_permission;
using norvek::answer_permission_query;
using norvek::PermissionKind;

// The origin the grants are compared with. A different host, an added port or another scheme makes
// a different origin.
constexpr char kOrigin[] = "norvek://localhost";

struct PermissionCase {
  PermissionKind kind;
  std::string uri;
  bool allowed;
};

// Prints the kind as its number beside the address, because the same address appears with several
// kinds and would not identify the failing case alone.
void PrintTo(const PermissionCase& c, std::ostream* os) {
  *os << static_cast<int>(c.kind) << " " << c.uri;
}

class AllowPermission : public testing::TestWithParam<PermissionCase> {};

// Kind and origin must both pass: the right origin does not open a kind the shop does not use, and
// a permitted kind does not help another origin.
TEST_P(AllowPermission, AnswersByTheExactOrigin) {
  EXPECT_EQ(allow_permission(GetParam().kind, GetParam().uri, kOrigin), GetParam().allowed);
}

constexpr auto kMedia = PermissionKind::kUserMedia;

INSTANTIATE_TEST_SUITE_P(
    Requests, AllowPermission,
    testing::Values(
        // The shop's own pages.
        PermissionCase{kMedia, "norvek://localhost/norvek.html", true},
        PermissionCase{kMedia, "norvek://localhost", true},
        PermissionCase{kMedia, "norvek://localhost?x=1#y", true},
        PermissionCase{PermissionKind::kNotifications, "norvek://localhost/norvek.html", true},
        PermissionCase{PermissionKind::kDeviceInfo, "norvek://localhost/norvek.html", true},
        // Other origins, including look-alikes of ours.
        PermissionCase{kMedia, "https://evil.example/camara", false},
        PermissionCase{kMedia, "http://127.0.0.1:61869/", false},
        PermissionCase{kMedia, "norvek://localhost.evil/norvek.html", false},
        PermissionCase{kMedia, "norvek://localhost:8080/norvek.html", false},
        PermissionCase{kMedia, "norvek://evil/norvek.html", false},
        PermissionCase{PermissionKind::kNotifications, "https://evil.example/", false},
        PermissionCase{PermissionKind::kDeviceInfo, "https://evil.example/", false},
        // Documents without an origin of their own: file:, data:, blob:, opaque, none.
        PermissionCase{kMedia, "file:///home/caja/norvek.html", false},
        PermissionCase{kMedia, "data:text/html,<video autoplay></video>", false},
        PermissionCase{kMedia, "blob:norvek://localhost/2b1c0e6a-9f1d-4d38", false},
        PermissionCase{kMedia, "about:blank", false}, PermissionCase{kMedia, "null", false},
        PermissionCase{kMedia, "", false},
        // What no page of the shop uses, even on its own origin.
        PermissionCase{PermissionKind::kDisplayCapture, "norvek://localhost/norvek.html", false},
        PermissionCase{PermissionKind::kOther, "norvek://localhost/norvek.html", false}));

// An empty shell origin must not match an empty address, which a bare comparison would accept, nor
// act as a prefix of every address.
TEST(AllowPermission, NoShellOriginAllowsNothing) {
  EXPECT_FALSE(allow_permission(kMedia, "", ""));
  EXPECT_FALSE(allow_permission(kMedia, "norvek://localhost/", ""));
}

// Two flags keep "no" apart from "not decided here". A camera query from another origin is
// answered and not granted, while geolocation stays unanswered even for the shop's origin.
TEST(AnswerPermissionQuery, CameraAndMicrophoneFollowTheAskingOrigin) {
  struct Case {
    const char* name;
    const char* origin;
    bool answered;
    bool granted;
  };
  // The asking side is a bare origin here, not a page address. "null" is how a document with an
  // opaque origin presents itself, and it gets a firm refusal. In the unanswered cases granted
  // stays false, so reading that flag alone cannot open anything.
  for (const Case& c : {Case{"camera", "norvek://localhost", true, true},
                        Case{"microphone", "norvek://localhost", true, true},
                        Case{"camera", "https://evil.example", true, false},
                        Case{"microphone", "null", true, false},
                        Case{"geolocation", "norvek://localhost", false, false},
                        Case{"notifications", "norvek://localhost", false, false}}) {
    const auto answer = answer_permission_query(c.name, c.origin, kOrigin);
    EXPECT_EQ(answer.answered, c.answered) << c.name << " " << c.origin;
    EXPECT_EQ(answer.granted, c.granted) << c.name << " " << c.origin;
  }
}

}  // namespace
