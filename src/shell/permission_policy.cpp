#include "shell/permission_policy.hpp"

#include "shell/serial_protocol.hpp"

namespace norvek {
namespace {

// The exact origin, compared whole: "norvek://localhost.evil" and "blob:norvek://localhost/…"
// are someone else, and addresses without an authority (data:, about:, opaque) have none.
bool is_shell_origin(std::string_view uri, std::string_view shell_origin) {
  return !shell_origin.empty() && serial::origin_of(uri) == shell_origin;
}

}  // namespace

bool allow_permission(PermissionKind kind, std::string_view requesting_uri,
                      std::string_view shell_origin) {
  switch (kind) {
    case PermissionKind::kUserMedia:
    case PermissionKind::kNotifications:
    case PermissionKind::kDeviceInfo:
      return is_shell_origin(requesting_uri, shell_origin);
    case PermissionKind::kDisplayCapture:
    case PermissionKind::kOther:
      return false;
  }
  return false;
}

PermissionQueryAnswer answer_permission_query(std::string_view name, std::string_view origin,
                                              std::string_view shell_origin) {
  if (name != "camera" && name != "microphone") return {};
  return {true, allow_permission(PermissionKind::kUserMedia, origin, shell_origin)};
}

}  // namespace norvek
