/*
 * Turns the JSON text a page sends into one typed connection request or a Failure, and holds a
 * connection's events until they are written out as a reply. parse_request checks origin, size and
 * JSON shape, then dispatches on "op"; descriptions go through parse_description. The resulting
 * requests own copies of their strings, so they outlive the parsed JSON. EventQueue is filled by
 * push and emptied by take_answer; it has no lock, so callers must not run the two at the same
 * time.
 */
#include "shell/webrtc_protocol.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <utility>

#include "shell/serial_protocol.hpp"

namespace norvek::rtc {

using nlohmann::json;

namespace {

Failure type_error(std::string message) { return {"TypeError", std::move(message)}; }

// The connection a request names: a positive 31-bit integer.
std::optional<int> connection_id(const json& message) {
  const auto it = message.find("id");
  if (it == message.end() || !it->is_number_integer()) return std::nullopt;
  const long long id = it->get<long long>();
  // Checked before narrowing: 2147483648 would not fit the int returned.
  if (id < 1 || id > 0x7FFFFFFF) return std::nullopt;
  return static_cast<int>(id);
}

// The pointer refers into `message` and is valid only while that object lives unchanged. Absent
// and non-string fields both give nullptr.
const std::string* string_field(const json& message, const char* key) {
  const auto it = message.find(key);
  if (it == message.end() || !it->is_string()) return nullptr;
  return &it->get_ref<const std::string&>();
}

// `local` tells whose description it is and so which types fit: a local "offer" or a remote
// "pranswer" passes, a local "answer" is an InvalidStateError.
Request parse_description(const json& message, int id, bool local) {
  const std::string* type = string_field(message, "type");
  const std::string* sdp = string_field(message, "sdp");
  if (!type || !sdp) return type_error("La descripción necesita type y sdp.");
  if (*type != "offer" && *type != "answer" && *type != "pranswer") {
    // Echoes at most 32 bytes of the page's text. The cut may split a UTF-8 character, which
    // failure_answer tolerates by replacing invalid bytes.
    return type_error("Tipo de descripción desconocido: " + type->substr(0, 32) + ".");
  }
  // The shell's connections always make the offer: theirs is the offer, the other end's the
  // answer.
  if (local ? *type != "offer" : *type == "offer") {
    return Failure{"InvalidStateError",
                   local ? "La descripción local debe ser la oferta."
                         : "La descripción remota debe ser la respuesta a la oferta."};
  }
  if (sdp->size() > kMaxSdpBytes) {
    return Failure{"InvalidAccessError", "La descripción supera los 64 KiB."};
  }
  // rfind from position 0 is a starts-with test; the rest of the SDP is not examined here.
  if (sdp->rfind("v=0", 0) != 0) {
    return Failure{"OperationError", "La descripción no es SDP."};
  }
  return SetDescription{id, local, *type, *sdp};
}

}  // namespace

// The first check that fails decides the answer, so the order of the checks is part of what the
// page sees.
Request parse_request(std::string_view message, std::string_view sender_origin,
                      std::string_view view_uri, std::string_view page_origin) {
  // WebRTC is for the shop's own pages only, never for a frame of another origin.
  if (page_origin.empty() || sender_origin != page_origin ||
      serial::origin_of(view_uri) != page_origin) {
    return Failure{"SecurityError", "Solo las páginas de Norvek Pro pueden usar WebRTC."};
  }
  if (message.size() > kMaxRequestBytes) return type_error("El mensaje supera 1 MiB.");
  const json parsed = json::parse(message, nullptr, false);
  if (!parsed.is_object()) return type_error("El mensaje no es un objeto JSON.");
  const std::string* op = string_field(parsed, "op");
  if (!op) return type_error("El mensaje no dice qué hacer.");
  // Handled before the id is read, since a new connection has none yet. An absent "microphone"
  // means false, but null is refused.
  if (*op == "open") {
    const auto mic = parsed.find("microphone");
    if (mic != parsed.end() && !mic->is_boolean()) return type_error("microphone es sí o no.");
    if (mic == parsed.end()) return Open{};
    return Open{mic->get<bool>()};
  }
  // Every operation from here on needs an id, so an unknown operation without one is reported as a
  // missing connection.
  const auto id = connection_id(parsed);
  if (!id) return type_error("El mensaje no nombra una conexión.");
  if (*op == "channel") {
    const std::string* label = string_field(parsed, "label");
    if (!label) return type_error("El canal necesita un nombre.");
    if (label->size() > kMaxLabelBytes) return type_error("El nombre del canal es muy largo.");
    return CreateChannel{*id, *label};
  }
  if (*op == "offer") return CreateOffer{*id};
  if (*op == "local" || *op == "remote") return parse_description(parsed, *id, *op == "local");
  if (*op == "send") {
    const std::string* text = string_field(parsed, "text");
    if (!text) return type_error("El canal lleva solo texto.");
    // Measured after JSON unescaping. Even 64 KiB of characters escaped to six bytes each makes
    // 384 KiB, which fits the request limit.
    if (text->size() > kMaxChannelMessageBytes) {
      return type_error("El mensaje supera los 64 KiB que lleva el canal.");
    }
    return Send{*id, *text};
  }
  if (*op == "microphone") {
    const auto enabled = parsed.find("enabled");
    if (enabled == parsed.end() || !enabled->is_boolean()) {
      return type_error("enabled es sí o no.");
    }
    return Microphone{*id, enabled->get<bool>()};
  }
  if (*op == "wait") return Wait{*id};
  if (*op == "close") return Close{*id};
  return type_error("Operación desconocida.");
}

// Only "message" events can be dropped; others are stored and counted even past the limit, so
// state changes still reach the page. With the default limit, 64 KiB messages count 65543 bytes
// each with their type: 31 fit in an empty queue and the 32nd is dropped.
void EventQueue::push(Event event) {
  const std::size_t size = event.type.size() + event.value.size();
  if (event.type == "message" && bytes_ + size > max_bytes_) {
    ++dropped_;
    if (!dropping_) {
      dropping_ = true;
      // Added directly and not counted in bytes_, so it gets in although the queue is full.
      events_.push_back({"warning", "Se descartaron mensajes del canal: la página no los tomaba."});
    }
    return;
  }
  // Any stored event ends the run of drops, so a later drop warns again.
  dropping_ = false;
  bytes_ += size;
  events_.push_back(std::move(event));
}

std::string EventQueue::take_answer(bool closed) {
  json list = json::array();
  for (Event& event : events_) {
    list.push_back({{"type", std::move(event.type)}, {"value", std::move(event.value)}});
  }
  // The strings were moved out above, so the events must go. dropped_ is not reset: it counts over
  // the queue's whole life.
  events_.clear();
  bytes_ = 0;
  dropping_ = false;
  // Text from the other end may be any bytes: invalid UTF-8 is replaced, never refused.
  return json{{"ok", true}, {"events", std::move(list)}, {"closed", closed}}.dump(
      -1, ' ', false, json::error_handler_t::replace);
}

std::string failure_answer(const Failure& failure) {
  return json{{"ok", false}, {"error", failure.name}, {"message", failure.message}}.dump(
      -1, ' ', false, json::error_handler_t::replace);
}

std::string done_answer() { return json{{"ok", true}}.dump(); }

std::string opened_answer(int id) { return json{{"ok", true}, {"id", id}}.dump(); }

// Invalid UTF-8 in the SDP becomes U+FFFD; the default error handler would throw instead.
std::string sdp_answer(std::string_view type, std::string_view sdp) {
  return json{{"ok", true}, {"type", type}, {"sdp", sdp}}.dump(-1, ' ', false,
                                                               json::error_handler_t::replace);
}

}  // namespace norvek::rtc
