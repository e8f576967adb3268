// The assistant's credential exchange: a portal session token for a signed access token.
#pragma once

#include <chrono>
#include <string>

#include "app.hpp"

namespace norvek::sandbox::auth {

// How long an access token lives.
constexpr std::int64_t kAccessTokenSeconds = 3600;

// POST /api/norvek-pro/auth/exchange, Authorization "Bearer {portal session token}".
Response exchange(App& app, const Request& req);

// POST /__test/auth/token {"kind":"portal"|"access","user":"ADMIN","companyId":1,
// "expiresInMs":N}: a token of the seeded user (a negative N gives one already expired).
Response test_issue_token(App& app, const Request& req);

// The portal token the demo hands the person (`--voice-demo`): ADMIN of company 1, valid for
// `lifetime`; empty when the demo shop has no such user.
std::string demo_portal_token(App& app, std::chrono::seconds lifetime);

}  // namespace norvek::sandbox::auth
