/*
 * Trades a portal token for an access token of the same company and user, and makes tokens for the
 * demo and the tests. exchange verifies the token and then looks the user up again before signing,
 * so a valid signature alone is not enough. Claims count in seconds, while the JSON answers give
 * expiry in milliseconds.
 */
#include "auth/exchange.hpp"

#include <chrono>

#include "auth/access_token.hpp"
#include "store/company_store.hpp"

namespace norvek::sandbox::auth {
namespace {

constexpr const char* kSessionExpired = "La sesión de Norvek venció. Inicia sesión nuevamente.";

Response failure(int status, const std::string& code, const std::string& message) {
  return json_response({{"ok", false}, {"error", {{"code", code}, {"message", message}}}}, status);
}

std::int64_t epoch_seconds(std::chrono::system_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

}  // namespace

Response exchange(App& app, const Request& req) {
  // The body is an empty object; anything else that parses is ignored, junk is refused.
  if (!req.body.empty()) parse_request_json(req.body);
  auto portal = bearer_token(req.authorization);
  // A missing token and an invalid one share the text and the 401; the code tells them apart.
  if (!portal) return failure(401, "MISSING_TOKEN", kSessionExpired);
  const auto now = std::chrono::system_clock::now();
  auto claims = verify_token(*portal, TokenKind::kPortal, now);
  if (!claims) return failure(401, "INVALID_SESSION", kSessionExpired);
  // The user must still exist and be active: a token outlives nobody's account.
  auto user = app.db().with([&](SQLite::Database& db) {
    return company_store::user_by_name(db, claims->company_id, claims->user);
  });
  // The id is compared as well as the name, so a token is refused when its user name now belongs
  // to another id.
  if (!user || !user->activo || user->id != claims->user_id) {
    return failure(403, "USER_DISABLED", "El usuario del portal ya no tiene acceso a Norvek.");
  }
  // The copy carries over company, user id and name. The lifetime counts from now, not from what
  // is left of the portal token.
  TokenClaims access = *claims;
  access.kind = TokenKind::kAccess;
  access.issued_at = epoch_seconds(now);
  access.expires_at = access.issued_at + kAccessTokenSeconds;
  return json_response({{"ok", true},
                        {"data",
                         {{"accessToken", sign_token(access)},
                          {"tokenType", "Bearer"},
                          {"expiresAt", access.expires_at * 1000}}}});
}

std::string demo_portal_token(App& app, std::chrono::seconds lifetime) {
  auto user = app.db().with(
      [&](SQLite::Database& db) { return company_store::user_by_name(db, 1, "ADMIN"); });
  if (!user) return "";
  const auto now = std::chrono::system_clock::now();
  TokenClaims claims;
  claims.kind = TokenKind::kPortal;
  claims.company_id = 1;
  claims.user_id = user->id;
  // The stored name goes into the token because exchange looks the user up by it.
  claims.user = user->nombre;
  claims.issued_at = epoch_seconds(now);
  claims.expires_at = epoch_seconds(now + lifetime);
  return sign_token(claims);
}

Response test_issue_token(App& app, const Request& req) {
  json body = parse_body(req);
  // value() falls back to the default when a key is absent, but throws on a wrong type, which
  // App::handle answers with 400.
  std::string kind = body.value("kind", std::string("portal"));
  if (kind != "portal" && kind != "access") throw Refusal("kind debe ser portal o access.");
  std::string name = body.value("user", std::string("ADMIN"));
  std::int64_t company = body.value("companyId", std::int64_t{1});
  std::int64_t lifetime_ms = body.value("expiresInMs", kAccessTokenSeconds * 1000);
  auto user = app.db().with(
      [&](SQLite::Database& db) { return company_store::user_by_name(db, company, name); });
  // Unlike exchange, this does not check activo, so a test can get a token for a disabled user and
  // see the 403.
  if (!user) throw Refusal("No existe ese usuario.");
  const auto now = std::chrono::system_clock::now();
  TokenClaims claims;
  claims.kind = kind == "portal" ? TokenKind::kPortal : TokenKind::kAccess;
  claims.company_id = company;
  claims.user_id = user->id;
  claims.user = user->nombre;
  claims.issued_at = epoch_seconds(now);
  // The extra second makes up for cutting to whole seconds. A 500 ms token made at 1000.2 would
  // end at 1000 and be refused at once; with it the end is 1001. Zero or negative lifetimes get
  // none, so they are already expired.
  claims.expires_at =
      epoch_seconds(now + std::chrono::milliseconds(lifetime_ms)) + (lifetime_ms > 0 ? 1 : 0);
  return json_response(
      {{"ok", true}, {"token", sign_token(claims)}, {"expiresAt", claims.expires_at * 1000}});
}

}  // namespace norvek::sandbox::auth
