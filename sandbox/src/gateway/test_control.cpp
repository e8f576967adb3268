// The gateway's test routes (/__test/whatsapp/…): pairing, states, incoming messages with
// media, replays and dropped sockets.
#include "gateway/gateway.hpp"

#include <algorithm>
#include <set>

#include "common/encoding.hpp"
#include "gateway/internal.hpp"
#include "text.hpp"

namespace norvek::sandbox::gateway {
using namespace internal;

Response Gateway::test_control(const Request& req) {
  try {
    return control(req);
  } catch (const Failure& f) {
    return failure(f);
  }
}

Response Gateway::control(const Request& req) {
  // The path must already begin with this prefix, as it is cut by length and not compared.
  const std::string route = req.path.substr(std::string("/__test/whatsapp").size());
  json body = req.body.empty() ? json::object() : parse_body(req);
  auto answer = [](json extra) {
    extra["ok"] = true;
    return json_response(extra);
  };
  // A missing field and an empty one look the same to the routes below.
  auto text = [&](const char* key) {
    auto v = optional_text(body, key);
    return v ? *v : std::string();
  };
  Response res;
  {
    // Covers the inner block only, so that flush at the end runs with the mutex released.
    std::lock_guard<std::mutex> lock(mutex_);
    // The reference points into the session map, so it may be used only while the lock above is
    // held.
    auto target = [&]() -> Session& {
      std::string id = text("sessionId");
      if (id.empty()) return current_locked();
      if (Session* s = session_locked(id)) return *s;
      throw kSessionNotFound;
    };
    if (route == "/scan") {
      Session& s = target();
      // Pairs at once, without the polls. A session already connected is left alone, so its events
      // are not sent again.
      if (s.state != "connected") connect_locked(s);
      res = answer({{"session", session_json(s)}});
    } else if (route == "/state") {
      Session& s = target();
      static const std::set<std::string> states = {"connected",   "creating",     "connecting",
                                                   "qr_required", "reconnecting", "disconnected",
                                                   "logged_out",  "error"};
      std::string state = text("state");
      if (!states.count(state)) throw Refusal("state no válido.");
      // Connecting needs more than the new state: connect_locked also sets the phone, seeds the
      // history and reports both changes. The other states are simply assigned.
      if (state == "connected") {
        connect_locked(s);
      } else {
        s.state = state;
        event_locked(s.id, "whatsapp.state.changed", {{"sessionId", s.id}, {"state", state}});
      }
      res = answer({{"session", session_json(s)}});
    } else if (route == "/inject") {
      Session& s = target();
      std::string from = text("from");
      if (from.empty()) throw Refusal("Falta from (número o JID).");
      // A bare number becomes a personal JID; anything with an "@" is kept, so a linked-device
      // identity can write too.
      std::string sender = from.find('@') == std::string::npos ? from + "@s.whatsapp.net" : from;
      // Without chatJid the message lands in the direct chat with its sender. For a group message
      // chatJid names the group and from the writer.
      std::string chat_jid = text("chatJid").empty() ? sender : text("chatJid");
      Message m;
      // The number is taken before the remaining checks, so a refused injection leaves a gap; seq
      // only has to rise.
      m.seq = next_seq_++;
      m.id = "m-" + std::to_string(m.seq);
      m.whatsapp_id = "wa-" + run_tag_ + "-" + std::to_string(m.seq);
      m.chat_jid = chat_jid;
      m.sender_jid = sender;
      m.sender_pn = text("senderPn");
      m.push_name = text("pushName");
      m.text = text("text");
      m.caption = text("caption");
      m.status = "received";
      m.created_ms = now_ms();
      // Moves the message in time but not in order of arrival: seq stays the newest, while
      // chat_json goes by the time first.
      if (auto at = text("createdAt"); !at.empty()) {
        auto ms = parse_iso_time(at);
        if (!ms) throw Refusal("createdAt va como AAAA-MM-DDTHH:MM:SSZ.");
        m.created_ms = *ms;
      }
      if (body.contains("media")) {
        const json& media = body["media"];
        if (!media.is_object()) throw Refusal("media debe ser un objeto.");
        // Test media may come line-wrapped, as MIME text is.
        auto bytes =
            encoding::base64_decode(optional_text(media, "base64").value_or(""),
                                    encoding::Base64::kStandard, encoding::Spaces::kSkipped);
        std::string mime = bare_mime(optional_text(media, "mimeType").value_or(""));
        auto kind = admitted_types().find(mime);
        // A missing base64 field is decoded as empty text and is refused here, so media is never
        // stored without bytes.
        if (!bytes || bytes->empty()) throw Refusal("media.base64 no es Base64 válido.");
        if (kind == admitted_types().end()) throw Refusal("media.mimeType no admitido.");
        m.type = kind->second;
        m.media = Media{*bytes, mime, optional_text(media, "fileName").value_or("archivo"),
                        optional_text(media, "url").value_or("")};
      }
      if (m.text.empty() && !m.media) throw Refusal("Falta text o media.");
      // The session is first changed here, after the last check, so a refusal leaves its chats and
      // messages as they were. The lookup creates a missing chat, recognised by its empty jid;
      // contact stays false, so imports do not count it.
      auto& chat = s.chats[chat_jid];
      if (chat.jid.empty()) {
        chat.jid = chat_jid;
        chat.phone = phone_of_jid(chat_jid);
        chat.push_name = m.push_name;
      }
      ++chat.unread;
      // Copied, not moved: the event and the answer below are still built from m.
      s.messages.push_back(m);
      if (m.media) cap_media_locked();
      event_locked(s.id, "whatsapp.message.received", {{"message", message_json(m)}});
      // The last event is the one just recorded, since the lock keeps others from adding theirs in
      // between.
      res = answer({{"message", message_json(m)}, {"eventId", events_.back().id}});
    } else if (route == "/replay") {
      std::string id = text("eventId");
      auto it =
          std::find_if(events_.begin(), events_.end(), [&](const Event& e) { return e.id == id; });
      if (it == events_.end()) {
        return json_response({{"ok", false}, {"error", "evento desconocido"}}, 404);
      }
      // The event goes out again under its old id and is not added to events_, so receivers see a
      // true duplicate.
      outbox_.push_back(*it);
      res = answer({{"eventId", id}});
    } else if (route == "/events") {
      json items = json::array();
      // Frames are kept as JSON text; parsing them nests objects in the answer instead of quoted
      // strings.
      for (const auto& e : events_) items.push_back(json::parse(*e.frame));
      res = answer({{"items", items}});
    } else if (route == "/messages") {
      Session& s = target();
      std::string chat = text("chatJid"), client = text("clientMessageId");
      json items = json::array();
      for (const auto& m : s.messages) {
        // An empty filter matches everything, and two given filters must both match.
        if ((!chat.empty() && m.chat_jid != chat) ||
            (!client.empty() && m.client_message_id != client)) {
          continue;
        }
        json j = message_json(m);
        if (m.media) j["media"]["size"] = m.media->bytes.size();
        items.push_back(std::move(j));
      }
      res = answer({{"items", items}});
    } else if (route == "/drop-sockets") {
      // The list holds weak references, so connections already gone are skipped and not counted.
      // WsSession::drop only posts the closing, so calling it under the lock does not wait for the
      // network.
      std::vector<std::shared_ptr<Socket>> open;
      for (auto& w : sockets_) {
        if (auto sock = w.lock()) open.push_back(std::move(sock));
      }
      sockets_.clear();
      for (auto& sock : open) sock->drop();
      res = answer({{"dropped", open.size()}});
    } else {
      return json_response({{"ok", false}, {"error", "ruta de control desconocida"}}, 404);
    }
  }
  flush();
  return res;
}

}  // namespace norvek::sandbox::gateway
