/*
 * Signs and checks tokens made of three base64url parts joined by dots: a fixed header, a JSON
 * payload and an HMAC-SHA256 over the first two. The key lives in one process-wide store behind a
 * mutex and is read afresh for each signature, so tokens signed before set_token_key replaces it
 * stop verifying. verify_token checks the signature before it parses the payload, then looks at
 * the kind, the members and the expiry. A failed check gives nullopt without saying which one it
 * was.
 */
#include "auth/access_token.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <array>
#include <mutex>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "common/encoding.hpp"

namespace norvek::sandbox::auth {
namespace {

using nlohmann::json;

// The signing key: random bytes per run until --token-key replaces it.
struct KeyStore {
  KeyStore() {
    std::array<unsigned char, 32> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
      throw std::runtime_error("no random bytes for the token key");
    }
    key.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  std::mutex mutex;
  std::string key;
};

KeyStore& key_store() {
  // Built on first use, which the language makes thread-safe. If the constructor throws, the next
  // call tries again.
  static KeyStore store;
  return store;
}

// Returns a copy, so the lock is not held while hashing and a key replaced meanwhile cannot change
// the bytes in use.
std::string current_key() {
  KeyStore& s = key_store();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.key;
}

std::string base64url(std::string_view bytes) {
  return encoding::base64_encode(bytes, encoding::Base64::kUrl);
}

std::optional<std::string> from_base64url(std::string_view text) {
  return encoding::base64_decode(text, encoding::Base64::kUrl);
}

std::string hmac_sha256(std::string_view key, std::string_view data) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> mac{};
  unsigned int length = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
            reinterpret_cast<const unsigned char*>(data.data()), data.size(), mac.data(),
            &length)) {
    throw std::runtime_error("HMAC failed");
  }
  // The result is the raw digest, 32 bytes for SHA-256, not hex text. The buffer has room for the
  // largest digest, so length cuts it down.
  return std::string(reinterpret_cast<const char*>(mac.data()), length);
}

const char* kind_name(TokenKind kind) { return kind == TokenKind::kPortal ? "portal" : "access"; }

// verify_token compares this part as text, so a header that names another algorithm, or just
// orders its members differently, is refused without being decoded.
const std::string& header_part() {
  static const std::string header = base64url(R"({"alg":"HS256","typ":"JWT"})");
  return header;
}

// A fraction, a float such as 3.0 or a number in quotes counts as missing.
std::optional<std::int64_t> integer_member(const json& payload, const char* key) {
  auto it = payload.find(key);
  if (it == payload.end() || !it->is_number_integer()) return std::nullopt;
  return it->get<std::int64_t>();
}

}  // namespace

void set_token_key(std::string key) {
  if (key.empty()) return;
  KeyStore& s = key_store();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.key = std::move(key);
}

std::string sign_token(const TokenClaims& claims) {
  json payload = {{"typ", kind_name(claims.kind)}, {"sub", claims.user},
                  {"cid", claims.company_id},      {"uid", claims.user_id},
                  {"iat", claims.issued_at},       {"exp", claims.expires_at}};
  // The signature covers the encoded text, not the JSON, so a check needs no re-serialising and
  // member order does not matter.
  std::string signed_part =
      header_part() + "." + base64url(payload.dump(-1, ' ', false, json::error_handler_t::replace));
  return signed_part + "." + base64url(hmac_sha256(current_key(), signed_part));
}

std::optional<TokenClaims> verify_token(std::string_view token, TokenKind kind,
                                        std::chrono::system_clock::time_point now) {
  if (token.empty() || token.size() > kMaxTokenLength) return std::nullopt;
  // Exactly two dots are required. The second search is skipped when the first finds nothing, and
  // a third dot refuses the token.
  auto first = token.find('.');
  auto second = first == std::string_view::npos ? first : token.find('.', first + 1);
  if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  std::string_view signed_part = token.substr(0, second);
  if (token.substr(0, first) != header_part()) return std::nullopt;
  auto signature = from_base64url(token.substr(second + 1));
  std::string expected = hmac_sha256(current_key(), signed_part);
  // Sizes are compared first because CRYPTO_memcmp reads expected.size() bytes from both sides.
  // Its running time does not depend on where the bytes differ.
  if (!signature || signature->size() != expected.size() ||
      CRYPTO_memcmp(signature->data(), expected.data(), expected.size()) != 0) {
    return std::nullopt;
  }
  // Only our own signed payloads reach the parser.
  auto payload_text = from_base64url(token.substr(first + 1, second - first - 1));
  if (!payload_text) return std::nullopt;
  json payload = json::parse(*payload_text, nullptr, false);
  if (payload.is_discarded() || !payload.is_object()) return std::nullopt;
  auto typ = payload.find("typ");
  auto sub = payload.find("sub");
  // The kind is part of the signed payload, so a portal token cannot pass as an access token, nor
  // the reverse.
  if (typ == payload.end() || *typ != kind_name(kind)) return std::nullopt;
  if (sub == payload.end() || !sub->is_string()) return std::nullopt;
  auto cid = integer_member(payload, "cid");
  auto uid = integer_member(payload, "uid");
  auto iat = integer_member(payload, "iat");
  auto exp = integer_member(payload, "exp");
  if (!cid || !uid || !iat || !exp) return std::nullopt;
  auto now_s = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  // The expiry second itself is too late: with exp 1000, a clock at 999.9 is cut to 999 and
  // passes, while 1000 is refused. The issue time must be present but is not compared.
  if (now_s >= *exp) return std::nullopt;
  TokenClaims claims;
  claims.kind = kind;
  claims.company_id = *cid;
  claims.user_id = *uid;
  claims.user = sub->get<std::string>();
  claims.issued_at = *iat;
  claims.expires_at = *exp;
  return claims;
}

std::optional<TokenClaims> verify_access_token(std::string_view token,
                                               std::chrono::system_clock::time_point now) {
  return verify_token(token, TokenKind::kAccess, now);
}

std::optional<std::string> bearer_token(std::string_view authorization) {
  constexpr std::string_view kScheme = "bearer ";
  // A header no longer than the scheme and its space has no room for a token.
  if (authorization.size() <= kScheme.size()) return std::nullopt;
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    char c = authorization[i];
    // Only ASCII letters are lowered, by hand, so the match does not depend on the locale.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kScheme[i]) return std::nullopt;
  }
  std::string_view rest = authorization.substr(kScheme.size());
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
  if (rest.empty()) return std::nullopt;
  return std::string(rest);
}

}  // namespace norvek::sandbox::auth
