/*
 * Builds the answers, hashes, random tokens and text measures that the gateway's handlers rely on.
 * Refusals are Failure values that handlers throw and failure() turns into an envelope, while ok()
 * wraps results. Nothing here takes the gateway's lock or keeps state, apart from one constant
 * table of media types.
 */
#include "gateway/internal.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <stdexcept>

#include "common/encoding.hpp"
#include "text.hpp"

namespace norvek::sandbox::gateway::internal {

void give_memory_back() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

Response ok(const json& data, int status) {
  return json_response({{"ok", true}, {"data", data}}, status);
}

Response failure(const Failure& f) {
  return json_response({{"ok", false}, {"error", {{"code", f.code}, {"message", f.message}}}},
                       f.status);
}

Failure bad_request(const std::string& message) { return {400, "INVALID_REQUEST", message}; }

// The text is twice as long as asked: 4 bytes give 8 characters. It throws when the generator
// fails, so a predictable ticket is never handed out.
std::string random_hex(std::size_t bytes) {
  std::string raw(bytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(raw.size())) != 1) {
    throw std::runtime_error("sin números aleatorios");
  }
  return encoding::hex_encode(raw);
}

std::string sha256_hex(const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(data.data(), data.size(), digest, &n, EVP_sha256(), nullptr);
  // The length is passed explicitly because a digest may contain zero bytes.
  return encoding::hex_encode({reinterpret_cast<const char*>(digest), n});
}

std::size_t utf8_chars(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s) {
    // Continuation bytes have the form 10xxxxxx and are skipped: "ñ" is C3 B1, and only C3 counts.
    // The input isn't validated.
    if ((c & 0xC0) != 0x80) ++n;
  }
  return n;
}

// Keys are matched exactly, so look them up with the result of bare_mime().
const std::map<std::string, std::string>& admitted_types() {
  static const std::map<std::string, std::string> types = {
      {"image/jpeg", "image"},        {"image/png", "image"}, {"image/webp", "image"},
      {"video/mp4", "video"},         {"audio/ogg", "audio"}, {"audio/opus", "audio"},
      {"audio/mpeg", "audio"},        {"audio/mp4", "audio"}, {"audio/wav", "audio"},
      {"application/pdf", "document"}};
  return types;
}

// "Audio/OGG; codecs=opus" becomes "audio/ogg"; without a semicolon the whole value is used.
std::string bare_mime(const std::string& content_type) {
  return lower(trim(content_type.substr(0, content_type.find(';'))));
}

json session_json(const Session& s) {
  return {{"id", s.id},           {"name", s.name},
          {"deviceName", s.name}, {"phone", s.phone},
          {"state", s.state},     {"restriction", {{"active", false}, {"endsAt", nullptr}}}};
}

json send_answer(const Message& m) {
  json msg = message_json(m);
  msg["transport"] = "norvek_pro";
  msg["whatsapp"] = {{"transport", "norvek_pro"}};
  return {
      {"message", msg}, {"whatsapp", {{"transport", "norvek_pro"}}}, {"transport", "norvek_pro"}};
}

// A blank header counts as absent. When both are empty the send has no key, and repeating it
// stores a second message.
std::string idempotency_key(const Request& req, const std::string& client_id) {
  return trim(req.idempotency_key).empty() ? client_id : trim(req.idempotency_key);
}

}  // namespace norvek::sandbox::gateway::internal
