// The gateway's WebSocket on the sandbox's own port: takes over an upgraded HTTP connection
// whose ticket was redeemed and pushes the events of that session. Clients have nothing to say
// on it; their frames are read and dropped, however malformed or large.
#pragma once

#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include <string>

#include "gateway/gateway.hpp"

namespace norvek::sandbox::gateway {

// A message larger than this is discarded unread (and answered with an error frame); one
// larger than kMaxClientMessageBytes closes the socket.
inline constexpr std::size_t kMaxClientFrameBytes = 64 * 1024;
inline constexpr std::size_t kMaxClientMessageBytes = 32 * 1024 * 1024;

void start_socket(Gateway& gateway, boost::beast::tcp_stream&& stream,
                  boost::beast::http::request<boost::beast::http::string_body>&& upgrade,
                  const std::string& session_id);

}  // namespace norvek::sandbox::gateway
