// Signed tokens of the assistant's credential exchange: the portal session token a user brings
// and the access token the exchange hands out. Both are JWT-shaped (HS256) so the pages can read
// `exp` from the payload; the key comes from --token-key, else random bytes per run.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace norvek::sandbox::auth {

enum class TokenKind { kPortal, kAccess };

struct TokenClaims {
  TokenKind kind = TokenKind::kAccess;
  std::int64_t company_id = 0;
  std::int64_t user_id = 0;
  std::string user;             // the user's name (JWT "sub")
  std::int64_t issued_at = 0;   // seconds since the epoch
  std::int64_t expires_at = 0;  // seconds since the epoch (JWT "exp")
};

// Longest token text read at all; anything longer is refused before decoding.
constexpr std::size_t kMaxTokenLength = 4096;

// Replaces the signing key (at start, from the command line). An empty key keeps the random one.
void set_token_key(std::string key);

std::string sign_token(const TokenClaims& claims);

// Claims of a well-formed token of that kind, signed with our key and not expired at `now`.
std::optional<TokenClaims> verify_token(std::string_view token, TokenKind kind,
                                        std::chrono::system_clock::time_point now);
// The realtime session endpoint's check of its Bearer token.
std::optional<TokenClaims> verify_access_token(std::string_view token,
                                               std::chrono::system_clock::time_point now);

// The token of an "Authorization: Bearer …" header (scheme case-insensitive), else nullopt.
std::optional<std::string> bearer_token(std::string_view authorization);

}  // namespace norvek::sandbox::auth
