// Sessions and pairing: a simulated phone that scans the QR after a few polls.
#include "gateway/gateway.hpp"

#include "gateway/internal.hpp"
#include "text.hpp"

namespace norvek::sandbox::gateway {
using namespace internal;

namespace {

json qr_json(const Session& s) {
  json j = {{"state", s.state}};
  // The picture and its expiry go out only while a scan is awaited; in other states a polling page
  // gets just the state, which is how it learns that pairing is done.
  if (s.state == "qr_required") {
    j["dataUrl"] = qr_data_url(s.id, s.qr_serial);
    j["expiresAt"] = iso_time(s.qr_expires_ms);
  }
  return j;
}

constexpr std::int64_t kQrLifeMs = 60'000;

}  // namespace

Response Gateway::sessions_route(const Request& req, const std::vector<std::string>& parts) {
  const std::string& m = req.method;
  const std::size_t n = parts.size();
  // Held until the route returns or throws. The mutex is not recursive, so the _locked methods
  // called below rely on this lock and must not take it again.
  std::lock_guard<std::mutex> lock(mutex_);
  if (n == 2) {
    if (m == "GET") {
      json items = json::array();
      for (const auto& [id, s] : sessions_) items.push_back(session_json(s));
      return ok({{"items", items}});
    }
    if (m != "POST") throw Failure{405, "METHOD_NOT_ALLOWED", "Método no permitido."};
    json body = parse_body(req);
    auto it = body.find("companyName");
    std::string name = it != body.end() && it->is_string() ? trim(it->get<std::string>()) : "";
    if (name.empty() || utf8_chars(name) > 80) {
      throw Failure{400, "INVALID_COMPANY_NAME", "Nombre de empresa no válido."};
    }
    // A company name identifies a session here. A connected or pending one blocks creation, while
    // one that is disconnected, logged_out or in error is removed with its chats and messages.
    for (auto s = sessions_.begin(); s != sessions_.end(); ++s) {
      if (s->second.name != name) continue;
      const std::string& state = s->second.state;
      if (state == "connected") {
        throw Failure{409, "SESSION_ALREADY_CONNECTED", "La sesión ya está conectada."};
      }
      if (state == "creating" || state == "connecting" || state == "qr_required" ||
          state == "reconnecting") {
        throw Failure{409, "QR_ALREADY_PENDING", "Ya hay un QR pendiente."};
      }
      sessions_.erase(s);  // a session that ended is created anew
      // The erase has invalidated s, so the loop must stop before it is incremented.
      break;
    }
    Session s;
    s.id = "ses-" + random_hex(8);
    s.name = name;
    current_ = s.id;
    // The answer and the event are built before the emplace below, which moves the contents of s
    // into the map.
    json answer = session_json(s);
    answer["sessionId"] = s.id;
    event_locked(s.id, "whatsapp.state.changed", {{"sessionId", s.id}, {"state", s.state}});
    sessions_.emplace(s.id, std::move(s));
    return ok(answer, 201);
  }
  Session* s = session_locked(parts[2]);
  if (!s) throw kSessionNotFound;
  if (n == 3 && m == "GET") {
    current_ = s->id;
    return ok(session_json(*s));
  }
  if (n == 3 && m == "DELETE") {
    // Copied because s->id dies with the erase, while the two cleanups after it still need the
    // value.
    std::string id = s->id;
    event_locked(id, "whatsapp.state.changed", {{"sessionId", id}, {"state", "logged_out"}});
    sessions_.erase(id);
    idempotency_.erase(id);
    if (current_ == id) current_.clear();
    return ok(nullptr);
  }
  // Each poll moves the pairing forward. With polls_to_pair = 2, the first GET issues the QR and
  // counts 1, the second counts 2, and the third finds the limit reached and connects.
  if (n == 4 && parts[3] == "qr" && m == "GET") {
    current_ = s->id;
    if (s->state == "creating" || s->state == "connecting") {
      s->state = "qr_required";
      s->qr_polls = 0;
      ++s->qr_serial;
      s->qr_expires_ms = now_ms() + kQrLifeMs;
      event_locked(s->id, "whatsapp.qr.updated", {{"sessionId", s->id}, {"qr", qr_json(*s)}});
    } else if (s->state == "qr_required") {
      // Tested before expiry, so a slow page whose QR has run out still pairs once it has polled
      // enough. Renewing an expired QR changes serial and expiry but keeps the count.
      if (s->qr_polls >= timing_.polls_to_pair) {
        connect_locked(*s);  // the simulated phone has scanned it
      } else if (s->qr_expires_ms <= now_ms()) {
        ++s->qr_serial;
        s->qr_expires_ms = now_ms() + kQrLifeMs;
        event_locked(s->id, "whatsapp.qr.updated", {{"sessionId", s->id}, {"qr", qr_json(*s)}});
      }
    }
    // The state is read again because connect_locked may just have changed it and reset the count.
    if (s->state == "qr_required") ++s->qr_polls;
    return ok(qr_json(*s));
  }
  if (n == 5 && parts[3] == "qr" && parts[4] == "regenerate") {
    if (m != "POST") throw Failure{405, "METHOD_NOT_ALLOWED", "Método no permitido."};
    if (s->state == "connected") {
      throw Failure{409, "SESSION_ALREADY_CONNECTED", "La sesión ya está conectada."};
    }
    // No new QR is made here: the next GET on qr sees "connecting" and issues it with a new
    // serial.
    s->state = "connecting";
    s->qr_polls = 0;
    event_locked(s->id, "whatsapp.state.changed", {{"sessionId", s->id}, {"state", s->state}});
    return ok(nullptr, 202);
  }
  if (n == 4 && parts[3] == "import") {
    if (m != "POST") throw Failure{405, "METHOD_NOT_ALLOWED", "Método no permitido."};
    json body = parse_body(req);
    bool contacts = body.value("contacts", false) == true;
    bool groups = body.value("groups", false) == true;
    if (!contacts && !groups) {
      throw Failure{400, "WHATSAPP_IMPORT_EMPTY", "Nada que importar."};
    }
    if (s->state != "connected") throw kNotConnected;
    // Nothing is copied by an import; it counts what the session already holds. With both flags a
    // freshly seeded phone gives 4 contacts, 2 groups and 12 + 40 = 52 participants; the
    // linked-device contact is skipped for lack of a phone.
    int resolved = 0, imported = 0, participants = 0;
    for (const auto& [jid, c] : s->chats) {
      if (is_group_jid(jid)) {
        if (groups) {
          ++imported;
          participants += c.participants;
        }
      } else if (contacts && c.contact && !c.phone.empty()) {
        ++resolved;
      }
    }
    return ok({{"contactsResolved", resolved},
               {"groupsImported", imported},
               {"groupParticipantsProcessed", participants}});
  }
  throw Failure{404, "NOT_FOUND", "Ruta no encontrada."};
}

// The session last created or opened wins, whatever its state. Failing that, a connected session
// is taken if it is the only one, so the loop must run on after the first match.
Session& Gateway::current_locked() {
  if (Session* s = session_locked(current_)) return *s;
  Session* only = nullptr;
  for (auto& [id, s] : sessions_) {
    if (s.state != "connected") continue;
    if (only) throw kSessionNotFound;  // more than one: the caller must name it first
    only = &s;
  }
  if (!only) throw kSessionNotFound;
  return *only;
}

// The pointer leads into the map: it outlives other insertions and erasures but not the erasure of
// its own session, and is for use under the mutex.
Session* Gateway::session_locked(const std::string& id) {
  auto it = sessions_.find(id);
  return it == sessions_.end() ? nullptr : &it->second;
}

void Gateway::connect_locked(Session& s) {
  s.state = "connected";
  s.qr_polls = 0;
  auto dash = s.name.find(" - ");
  // A name may carry the number to pair with: "+51987000111 - Bodega" gives 51987000111. Without
  // the separator, or with anything but 10 to 15 digits before it, the fixed number is used.
  std::string digits = dash == std::string::npos ? "" : s.name.substr(0, dash);
  if (!digits.empty() && digits[0] == '+') digits.erase(0, 1);
  s.phone =
      is_digits(digits) && digits.size() >= 10 && digits.size() <= 15 ? digits : "51900000099";
  // A session that reconnects keeps its history instead of receiving the demo messages twice.
  if (!s.seeded) seed_phone(s, now_ms(), next_seq_);
  event_locked(s.id, "whatsapp.qr.updated",
               {{"sessionId", s.id}, {"qr", {{"state", "connected"}}}});
  event_locked(s.id, "whatsapp.state.changed", {{"sessionId", s.id}, {"state", s.state}});
}

}  // namespace norvek::sandbox::gateway
