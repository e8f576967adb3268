// What the gateway's files share: its refusals and answers in the gateway's own shape, the
// session and send answers, admitted media types and small text helpers.
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "app.hpp"
#include "gateway/records.hpp"

namespace norvek::sandbox::gateway::internal {

// A refusal in the gateway's own shape.
struct Failure {
  int status;
  std::string code, message;
};

inline const Failure kSessionNotFound{404, "WHATSAPP_SESSION_NOT_FOUND",
                                      "La sesión de WhatsApp no existe."};
inline const Failure kNotConnected{409, "WHATSAPP_NOT_CONNECTED", "WhatsApp no está conectado."};

Response ok(const json& data, int status = 200);
Response failure(const Failure& f);
Failure bad_request(const std::string& message);

// Files of megabytes freed in the heap stay with the process unless handed back: a reset or a
// full cap would otherwise leave the sandbox as large as it ever was.
void give_memory_back();
std::string random_hex(std::size_t bytes);
std::string sha256_hex(const std::string& data);
std::size_t utf8_chars(const std::string& s);
// Admitted media types and the message kind each one makes.
const std::map<std::string, std::string>& admitted_types();
std::string bare_mime(const std::string& content_type);
json session_json(const Session& s);
json send_answer(const Message& m);
// The key of a send: the header, else the body's clientMessageId.
std::string idempotency_key(const Request& req, const std::string& client_id);

}  // namespace norvek::sandbox::gateway::internal
