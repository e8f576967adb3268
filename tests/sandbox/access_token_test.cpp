// The assistant's tokens: what verification accepts and refuses, and the credential exchange
// over real HTTP (a portal token in, an access token with its expiry out).
#include <gtest/gtest.h>

#include <chrono>

#include "auth/access_token.hpp"
#include "sandbox_client.hpp"

using nlohmann::json;
using norvek::sandbox::auth::bearer_token;
using norvek::sandbox::auth::set_token_key;
using norvek::sandbox::auth::sign_token;
using norvek::sandbox::auth::TokenClaims;
using norvek::sandbox::auth::TokenKind;
using norvek::sandbox::auth::verify_access_token;
using norvek::sandbox::auth::verify_token;
using sandbox_test::HttpRequest;
using sandbox_test::RunningSandbox;
using Clock = std::chrono::system_clock;
using namespace std::chrono_literals;

namespace {

// Whole seconds, with the fraction cut off, which is the unit the token claims use.
std::int64_t seconds(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

// The caller supplies `now`, so the tests can place a token anywhere in time without sleeping.
// Lifetimes are whole seconds, so expires_at minus issued_at is exactly the lifetime.
TokenClaims claims_for(TokenKind kind, Clock::time_point now, std::chrono::seconds lifetime) {
  TokenClaims c;
  c.kind = kind;
  c.company_id = 1;
  c.user_id = 1;
  c.user = "ADMIN";
  c.issued_at = seconds(now);
  c.expires_at = seconds(now + lifetime);
  return c;
}

// Expects a valid base64url segment, the alphabet JWT uses. It is turned into plain base64 first:
// '-' becomes '+', '_' becomes '/', and '=' fills the length up to a multiple of four.
std::string decode_segment(const std::string& segment) {
  std::string b64 = segment;
  for (char& c : b64) c = c == '-' ? '+' : c == '_' ? '/' : c;
  while (b64.size() % 4) b64.push_back('=');
  static const std::string alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  int bits = 0;
  unsigned buffer = 0;
  for (char c : b64) {
    if (c == '=') break;
    // Each character adds six bits, and a byte leaves whenever eight or more are waiting. For "ey"
    // the values are 30 and 50: the buffer becomes 1970 with 12 bits, and 1970 >> 4 is 123, the
    // character '{'. Four bits stay for the next round.
    buffer = (buffer << 6) | static_cast<unsigned>(alphabet.find(c));
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
    }
  }
  return out;
}

sandbox_test::HttpResult post_exchange(const RunningSandbox& s, const std::string& authorization,
                                       const std::string& body = "{}") {
  HttpRequest r;
  r.target = "/api/norvek-pro/auth/exchange";
  r.body = body;
  // An empty string sends no Authorization header at all, which is a different case from a header
  // holding just "Bearer ".
  if (!authorization.empty()) r.headers.emplace_back("Authorization", authorization);
  return sandbox_test::send(s.port(), r);
}

}  // namespace

TEST(AccessToken, SignedTokenVerifiesUntilItsExpiryAndNotAsTheOtherKind) {
  const auto now = Clock::now();
  std::string token = sign_token(claims_for(TokenKind::kAccess, now, 60s));
  auto claims = verify_access_token(token, now);
  ASSERT_TRUE(claims);
  EXPECT_EQ(claims->user, "ADMIN");
  EXPECT_EQ(claims->company_id, 1);
  // One second either side of the 60-second expiry. The moment of expiry itself is left unpinned.
  EXPECT_TRUE(verify_access_token(token, now + 59s));
  EXPECT_FALSE(verify_access_token(token, now + 61s));
  EXPECT_FALSE(verify_token(token, TokenKind::kPortal, now));
  // The payload is a JWT one: the pages read "exp" (seconds) from it.
  auto payload = json::parse(
      decode_segment(token.substr(token.find('.') + 1, token.rfind('.') - token.find('.') - 1)));
  // The payload is what lies between the two dots: in "aaa.bbb.ccc" they are at 3 and 7, so
  // substr(4, 3) gives "bbb".
  EXPECT_EQ(payload["exp"], seconds(now + 60s));
}

TEST(AccessToken, AlteredOrMalformedTokensAreRefused) {
  const auto now = Clock::now();
  std::string token = sign_token(claims_for(TokenKind::kAccess, now, 60s));
  std::string portal = sign_token(claims_for(TokenKind::kPortal, now, 60s));
  auto dot1 = token.find('.');
  auto dot2 = token.rfind('.');
  std::string flipped_signature = token;
  // The replacement always differs from the character it replaces, so the altered token can never
  // equal the original.
  flipped_signature.back() = flipped_signature.back() == 'A' ? 'B' : 'A';
  // A portal payload under the access token's signature (both are ours, neither matches).
  std::string spliced =
      token.substr(0, dot1) + portal.substr(dot1, portal.rfind('.') - dot1) + token.substr(dot2);
  // In order: too few parts, one part too many, a changed signature, a payload from another token,
  // a missing and an empty signature, another header without a signature, characters outside the
  // alphabet, and a very long text without dots.
  for (const std::string& bad :
       {std::string(), std::string("abc"), std::string("a.b"), token + ".x", flipped_signature,
        spliced, token.substr(0, dot2), token.substr(0, dot2 + 1),
        std::string("eyJhbGciOiJub25lIn0") + token.substr(dot1, dot2 - dot1) + ".",
        token.substr(0, dot2) + ".*%$", std::string(5000, 'a')}) {
    EXPECT_FALSE(verify_access_token(bad, now)) << bad;
  }
}

TEST(AccessToken, ATokenSignedWithAnotherKeyIsRefused) {
  const auto now = Clock::now();
  set_token_key("primera-clave-de-prueba-0001");
  std::string token = sign_token(claims_for(TokenKind::kAccess, now, 60s));
  // Shows the token was good under its own key, so the refusal below can only come from the change
  // of key. The first key is not put back, so tokens should not be shared between tests.
  EXPECT_TRUE(verify_access_token(token, now));
  set_token_key("segunda-clave-de-prueba-0002");
  EXPECT_FALSE(verify_access_token(token, now));
}

TEST(AccessToken, BearerHeader) {
  // The scheme matches in any letter case and the spaces around the token are dropped. A missing
  // token and another scheme both give nullopt, not an empty string.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"Bearer abc.def.ghi", "abc.def.ghi"},
      {"bearer   tok  ", "tok"},
      {"BEARER x", "x"},
      {"Bearer ", std::nullopt},
      {"Bearer", std::nullopt},
      {"Basic dXNlcjpwYXNz", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [header, expected] : cases) EXPECT_EQ(bearer_token(header), expected) << header;
}

TEST(CredentialExchange, PortalTokenGivesAnAccessTokenWithItsExpiry) {
  RunningSandbox s;
  json portal = s.control("auth/token", {{"kind", "portal"}});
  ASSERT_TRUE(portal["ok"]) << portal;
  // Taken before the request, so it is a lower bound for the time at which the server issued the
  // token.
  auto before = Clock::now();
  auto r = post_exchange(s, "Bearer " + portal["token"].get<std::string>());
  ASSERT_EQ(r.status, 200) << r.body;
  json answer = json::parse(r.body);
  std::string access = answer["data"]["accessToken"];
  std::int64_t expires_ms = answer["data"]["expiresAt"];
  auto claims = verify_access_token(access, Clock::now());
  ASSERT_TRUE(claims);
  EXPECT_EQ(claims->user, "ADMIN");
  // The claim counts seconds and the answer milliseconds, hence the factor of 1000.
  EXPECT_EQ(claims->expires_at * 1000, expires_ms);
  // A lifetime of at least an hour, with one second of slack for rounding. If `before` were second
  // 1000, the expiry would have to be 4599000 ms or later.
  EXPECT_GE(expires_ms, (seconds(before) + 3600 - 1) * 1000);
  // The portal token is not an access token, nor the other way round.
  EXPECT_FALSE(verify_access_token(portal["token"].get<std::string>(), Clock::now()));
  EXPECT_EQ(post_exchange(s, "Bearer " + access).status, 401);
}

TEST(CredentialExchange, RefusalsCarryTheSessionMessage) {
  RunningSandbox s;
  // A negative lifetime yields a token that ran out a minute ago.
  json expired = s.control("auth/token", {{"kind", "portal"}, {"expiresInMs", -60000}});
  ASSERT_TRUE(expired["ok"]);
  const auto now = Clock::now();
  // Correctly signed and still valid, but for a user the sandbox does not have. It therefore
  // expects 403, while a token that fails verification expects 401.
  TokenClaims ghost = claims_for(TokenKind::kPortal, now, 60s);
  ghost.user = "NADIE";
  ghost.user_id = 99;
  struct Case {
    std::string authorization, body;
    int status;
  };
  // The last case pairs a freshly issued token with a JSON body cut off in the middle, so the 400
  // is about the body and not the credentials.
  const Case cases[] = {
      {"", "{}", 401},
      {"Bearer ", "{}", 401},
      {"Bearer " + expired["token"].get<std::string>(), "{}", 401},
      {"Bearer not-a-token", "{}", 401},
      {"Bearer " + sign_token(ghost), "{}", 403},
      {"Bearer " + s.control("auth/token", {})["token"].get<std::string>(), "{\"a\":", 400},
  };
  for (const auto& c : cases) {
    auto r = post_exchange(s, c.authorization, c.body);
    EXPECT_EQ(r.status, c.status) << c.authorization;
    // Parsing with exceptions off gives a discarded value for bad JSON, so the test reports the
    // body and does not throw. Every refusal must be JSON, but only the 401 ones must carry the
    // session message and no data.
    json answer = json::parse(r.body, nullptr, false);
    ASSERT_FALSE(answer.is_discarded()) << r.body;
    if (c.status == 401) {
      EXPECT_EQ(answer["error"]["message"],
                "La sesión de Norvek venció. Inicia sesión nuevamente.");
      EXPECT_FALSE(answer.contains("data"));
    }
  }
}
