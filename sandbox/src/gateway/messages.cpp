// Chats and messages: the lists, the days and pages of a conversation, text sends with
// their Idempotency-Key, and the status each send moves through.
#include "gateway/gateway.hpp"

#include <algorithm>
#include <functional>
#include <iterator>

#include "gateway/internal.hpp"
#include "text.hpp"

namespace norvek::sandbox::gateway {
using namespace internal;

namespace {

// Out-of-range numbers are clamped, not refused: with a range of 1 to 500, 9999 becomes 500 and 0
// becomes 1. An empty value counts as missing, and only text that isn't an integer gives 400.
int int_query(const Request& req, const std::string& key, int fallback, int low, int high) {
  auto it = req.query.find(key);
  if (it == req.query.end() || it->second.empty()) return fallback;
  auto n = parse_integer(it->second);
  if (!n) throw bad_request("El parámetro " + key + " debe ser un número entero.");
  return static_cast<int>(std::clamp<std::int64_t>(*n, low, high));
}

std::string query(const Request& req, const std::string& key) {
  auto it = req.query.find(key);
  return it == req.query.end() ? "" : it->second;
}

// Indexed by the step passed to progress(); "queued" is missing because store_send_locked sets it.
const char* const kSteps[] = {"sent", "delivered", "read"};

}  // namespace

// Filters the session's chats by kind and search text, then sorts and cuts the page, so total
// counts every match and not just the page.
Response Gateway::chat_list(const Request& req, const std::string& kind) {
  const std::string search = lower(trim(query(req, "search")));
  const int limit = int_query(req, "limit", 50, 1, 500);
  const int offset = int_query(req, "offset", 0, 0, 1'000'000);
  std::lock_guard<std::mutex> lock(mutex_);
  Session& s = current_locked();
  std::vector<json> items;
  for (const auto& [jid, c] : s.chats) {
    bool group = is_group_jid(jid);
    if (kind == "groups" && !group) continue;
    if (kind == "contacts" && (group || !c.contact)) continue;
    json item = chat_json(s, c);
    // Also a precondition of the sort below, which reads lastMessageAt as a string and would throw
    // on null.
    if (kind == "chats" && item["lastMessageAt"].is_null()) continue;
    if (!search.empty() &&
        lower(c.name + "\n" + c.push_name + "\n" + c.phone).find(search) == std::string::npos) {
      continue;
    }
    items.push_back(std::move(item));
  }
  if (kind == "chats") {
    // Newest first, comparing the timestamps as text; ties keep the order of s.chats.
    std::stable_sort(items.begin(), items.end(), [](const json& a, const json& b) {
      return a["lastMessageAt"].get<std::string>() > b["lastMessageAt"].get<std::string>();
    });
  }
  json page = json::array();
  for (std::size_t i = static_cast<std::size_t>(offset);
       i < items.size() && page.size() < static_cast<std::size_t>(limit); ++i) {
    page.push_back(items[i]);
  }
  // An offset past the end gives an empty page with hasMore false. With 120 matches, offset 100
  // and limit 50, the page has 20 items and 100 + 20 is not below 120, so nothing is left.
  return ok({{"items", page},
             {"total", items.size()},
             {"hasMore", static_cast<std::size_t>(offset) + page.size() < items.size()}});
}

// A group must already be among the session's chats, while a number needs no chat yet because
// store_send_locked creates it.
std::string Gateway::recipient_jid_locked(Session& s, const std::string& to) {
  if (is_group_jid(to)) {
    if (!s.chats.count(to)) {
      throw Failure{404, "WHATSAPP_GROUP_NOT_FOUND", "La sesión no pertenece al grupo."};
    }
    return to;
  }
  // Numbers ending in 000404 play numbers that have no WhatsApp.
  if (!is_digits(to) || to.size() < 10 || to.size() > 15 ||
      to.compare(to.size() - 6, 6, "000404") == 0) {
    throw Failure{404, "WHATSAPP_RECIPIENT_NOT_FOUND", "Destinatario no encontrado."};
  }
  return to + "@s.whatsapp.net";
}

// Returns the stored answer for a repeated key, or nothing when the send is new or has no key.
// Keys are kept per session, so two sessions can use the same one. The caller must keep the lock
// until remember_locked, or a simultaneous retry would be sent twice.
std::optional<Response> Gateway::replay_locked(Session& s, const std::string& key,
                                               const std::string& fingerprint) {
  if (key.empty()) return std::nullopt;
  auto& keys = idempotency_[s.id];
  auto it = keys.find(key);
  if (it == keys.end()) return std::nullopt;
  if (it->second.fingerprint != fingerprint) {
    throw Failure{409, "IDEMPOTENCY_CONFLICT",
                  "El identificador del mensaje ya fue usado para otro contenido."};
  }
  return it->second.answer;
}

void Gateway::remember_locked(const std::string& session_id, const std::string& key,
                              const std::string& fingerprint, const Response& answer) {
  if (!key.empty()) idempotency_[session_id][key] = {fingerprint, answer};
}

// Stores the message as queued, creating the chat if needed, and arms the first status timer. The
// queued event waits in the outbox until handle() flushes it after the lock is released. The
// returned reference points into s.messages, so use it before that list changes.
Message& Gateway::store_send_locked(Session& s, const std::string& jid, Message m) {
  auto& chat = s.chats[jid];
  if (chat.jid.empty()) {
    chat.jid = jid;
    chat.phone = phone_of_jid(jid);
  }
  m.seq = next_seq_++;
  m.id = "m-" + std::to_string(m.seq);
  m.whatsapp_id = "wa-" + run_tag_ + "-" + std::to_string(m.seq);
  m.chat_jid = jid;
  m.from_me = true;
  m.status = "queued";
  m.created_ms = now_ms();
  s.messages.push_back(std::move(m));
  Message& stored = s.messages.back();
  event_locked(s.id, "whatsapp.message.queued", {{"message", message_json(stored)}});
  // Copied for the timer, which fires after the lock is released, when references to the session
  // or message may no longer hold.
  std::string session_id = s.id, message_id = stored.id;
  later(timing_.status_step,
        [this, session_id, message_id] { progress(session_id, message_id, 0); });
  return stored;
}

Response Gateway::send_text(const Request& req) {
  json body = parse_body(req);
  // Missing and null both read as empty text; any other type that isn't a string is refused.
  auto text_of = [&](const char* key) {
    auto it = body.find(key);
    if (it == body.end() || it->is_null()) return std::string();
    if (!it->is_string()) throw bad_request(std::string("El campo ") + key + " debe ser texto.");
    return it->get<std::string>();
  };
  std::string to = trim(text_of("to")), text = text_of("text");
  std::string client_id = trim(text_of("clientMessageId"));
  std::string key = idempotency_key(req, client_id);
  if (key.size() > 200) throw bad_request("Idempotency-Key demasiado largo.");
  std::lock_guard<std::mutex> lock(mutex_);
  Session& s = current_locked();
  std::string fingerprint = sha256_hex("text\n" + to + "\n" + text);
  // Checked ahead of the state and content checks, so a retry is answered with the original result
  // whatever the session's state is now.
  if (auto replay = replay_locked(s, key, fingerprint)) return *replay;
  if (s.state != "connected") throw kNotConnected;
  if (trim(text).empty()) throw bad_request("El mensaje está vacío.");
  if (utf8_chars(text) > kMaxTextChars) {
    throw Failure{413, "MESSAGE_TOO_LONG", "El mensaje supera los 65536 caracteres."};
  }
  std::string jid = recipient_jid_locked(s, to);
  Message m;
  m.client_message_id = key;
  m.text = text;
  Response answer = ok(send_answer(store_send_locked(s, jid, std::move(m))));
  // Reached only when the send was stored; a refusal throws earlier and leaves the key unused.
  remember_locked(s.id, key, fingerprint, answer);
  return answer;
}

Response Gateway::days(const Request& req, const std::string& jid) {
  const int limit = int_query(req, "limit", 30, 1, 366);
  // The offset is in minutes, and 840 either way is 14 hours. It decides on which day a message
  // close to midnight is counted.
  const int offset = int_query(req, "timezoneOffsetMinutes", -300, -840, 840);
  const std::string before = query(req, "beforeDay");
  if (!before.empty() && !is_iso_day(before)) throw bad_request("beforeDay va como AAAA-MM-DD.");
  std::lock_guard<std::mutex> lock(mutex_);
  Session& s = current_locked();
  // Sorted in descending order, so the walk below goes from the newest day back; ISO days sort as
  // text in date order.
  std::map<std::string, int, std::greater<>> counts;
  for (const auto& m : s.messages) {
    if (m.chat_jid == jid) ++counts[day_key(m.created_ms, offset)];
  }
  json items = json::array();
  bool more = false;
  for (const auto& [day, count] : counts) {
    if (!before.empty() && day >= before) continue;
    // Set only when a further day exists beyond the page. With limit 2 and days 10, 09 and 08, the
    // page holds 10 and 09 and nextDay is 09; asking again with that as beforeDay, which is
    // exclusive, gives 08.
    if (items.size() == static_cast<std::size_t>(limit)) {
      more = true;
      break;
    }
    items.push_back({{"day", day}, {"messageCount", count}});
  }
  json next = more ? items.back()["day"] : json();
  return ok({{"items", items}, {"nextDay", next}, {"hasMore", more}});
}

// Gives the newest messages of the day in ascending order, and pages back towards older ones with
// the cursor.
Response Gateway::messages(const Request& req, const std::string& jid) {
  const std::string day = query(req, "day");
  if (!is_iso_day(day)) throw bad_request("day va como AAAA-MM-DD.");
  const int limit = int_query(req, "limit", 50, 1, 500);
  const int offset = int_query(req, "timezoneOffsetMinutes", -300, -840, 840);
  // The cursor names the oldest message already given: "<epoch ms>.<arrival>".
  std::optional<std::pair<std::int64_t, std::int64_t>> before;
  if (std::string cursor = query(req, "before"); !cursor.empty()) {
    auto dot = cursor.find('.');
    auto ms = parse_integer(cursor.substr(0, dot));
    // Without a dot there is no arrival number, and the cursor is refused.
    auto seq = dot == std::string::npos ? std::nullopt : parse_integer(cursor.substr(dot + 1));
    if (!ms || !seq) throw Failure{400, "INVALID_CURSOR", "Cursor no válido."};
    before = std::make_pair(*ms, *seq);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  Session& s = current_locked();
  std::vector<const Message*> found;
  for (const auto& m : s.messages) {
    if (m.chat_jid != jid || day_key(m.created_ms, offset) != day) continue;
    // Compares time and then arrival number, so messages created in the same millisecond are
    // neither skipped nor repeated between pages.
    if (before && std::make_pair(m.created_ms, m.seq) >= *before) continue;
    found.push_back(&m);
  }
  std::sort(found.begin(), found.end(), [](const Message* a, const Message* b) {
    return std::make_pair(a->created_ms, a->seq) < std::make_pair(b->created_ms, b->seq);
  });
  // Keeps the tail of the sorted list. With 120 messages and limit 50, first is 70 and the cursor
  // names message 70; the next request finds the 70 before it and starts at 20, and the last one
  // returns 20 with no cursor.
  std::size_t first = found.size() > static_cast<std::size_t>(limit) ? found.size() - limit : 0;
  json items = json::array();
  for (std::size_t i = first; i < found.size(); ++i) items.push_back(message_json(*found[i]));
  json next;
  if (first > 0) {
    next = std::to_string(found[first]->created_ms) + "." + std::to_string(found[first]->seq);
  }
  // Reading without a cursor marks the chat as read; fetching older pages leaves the counter
  // alone.
  if (auto chat = s.chats.find(jid); chat != s.chats.end() && !before) chat->second.unread = 0;
  return ok({{"items", items}, {"nextCursor", next}, {"hasMore", first > 0}});
}

// Runs from a timer, one call per status, and arms the next call itself. With the default step of
// 150 ms a message is sent after about 150 ms, delivered after 300 and read after 450.
void Gateway::progress(const std::string& session_id, const std::string& message_id,
                       std::size_t step) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Session* s = session_locked(session_id);
    // The session or message may have gone since the timer was armed, for example through reset();
    // the chain then ends quietly.
    if (!s) return;
    auto m = std::find_if(s->messages.begin(), s->messages.end(),
                          [&](const Message& x) { return x.id == message_id; });
    if (m == s->messages.end()) return;
    // Numbers ending in 000500 accept the send and then fail it, as WhatsApp sometimes does.
    std::string phone = phone_of_jid(m->chat_jid);
    // Tested at the first step only, and no further timer is armed, so "failed" is final.
    if (step == 0 && phone.size() >= 6 && phone.compare(phone.size() - 6, 6, "000500") == 0) {
      m->status = "failed";
      m->error = "El teléfono del destinatario no recibió el mensaje.";
      event_locked(session_id, "whatsapp.message.failed", {{"message", message_json(*m)}});
    } else {
      m->status = kSteps[step];
      event_locked(session_id, std::string("whatsapp.message.") + kSteps[step],
                   {{"message", message_json(*m)}});
      if (step + 1 < std::size(kSteps)) {
        later(timing_.status_step,
              [this, session_id, message_id, step] { progress(session_id, message_id, step + 1); });
      }
    }
  }
  // Outside the block above because flush() locks mutex_ again.
  flush();
}

}  // namespace norvek::sandbox::gateway
