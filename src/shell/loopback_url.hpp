// Whether an address's host is this machine's loopback ("127.0.0.1", any 127.x.y.z, "localhost",
// "[::1]"): the deployment's realtime speech service on loopback is the sandbox, whose WebRTC
// peer only pairs with loopback candidates, so the window's bridge offers those.
#pragma once

#include <string_view>

namespace norvek::shell {

// `url` is an absolute address ("http://127.0.0.1:61869/api/norvek-pro"); anything without a
// scheme and host is not loopback.
bool is_loopback_url(std::string_view url);

}  // namespace norvek::shell
