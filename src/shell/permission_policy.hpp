// Which device permissions a page gets, independent of the webview: the shop's own pages use
// the camera (codes, product photos) and the microphone (voice assistant, voice notes); nothing
// else that a page or a frame inside it might show is trusted with them.
#pragma once

#include <string_view>

namespace norvek {

enum class PermissionKind {
  kUserMedia,       // camera, microphone or both
  kDisplayCapture,  // the screen or a window
  kNotifications,
  kDeviceInfo,  // the names of cameras and microphones (enumerateDevices)
  kOther,       // geolocation, pointer lock, clipboard, media keys, plug-in installs, ...
};

// `requesting_uri` is the address of the document that asks (or, where the webview cannot
// tell a frame from its page, the page's); `shell_origin` the shell's own, e.g.
// "norvek://localhost". Only that exact origin is allowed, never a file:, data:, blob: or
// opaque document, whatever it contains.
bool allow_permission(PermissionKind kind, std::string_view requesting_uri,
                      std::string_view shell_origin);

// The same answer for a page that only asks what it would get (navigator.permissions.query),
// by the permission's web name ("camera", "microphone") and the asking document's origin.
struct PermissionQueryAnswer {
  bool answered = false;  // false: the webview's own default answer stands
  bool granted = false;
};
PermissionQueryAnswer answer_permission_query(std::string_view name, std::string_view origin,
                                              std::string_view shell_origin);

}  // namespace norvek
