/*
 * Turns stored messages and chats into the JSON sent out, and supplies the clock, JID, demo-data
 * and QR helpers around that. Times stay epoch milliseconds until iso_time formats them as UTC,
 * and day_key goes through it too. The suffix of a JID decides whether group fields or person
 * fields are written. Nothing here takes a lock or keeps state between calls, so a caller that
 * shares a Session must hold its own lock. seed_phone alone changes what it is given: the session
 * and the sequence counter.
 */
#include "gateway/records.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>

#include "common/encoding.hpp"

namespace norvek::sandbox::gateway {

namespace {
constexpr std::int64_t kDayMs = 24LL * 60 * 60 * 1000;
// Negative because Lima is behind UTC: adding it turns a UTC moment into Lima wall-clock time,
// subtracting it turns one back.
constexpr std::int64_t kLimaOffsetMs = -5LL * 60 * 60 * 1000;

bool ends_with(const std::string& s, const std::string& tail) {
  // The size test must come first: for a shorter s the unsigned subtraction would wrap and compare
  // would throw.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

bool is_group_jid(const std::string& jid) { return ends_with(jid, "@g.us"); }

std::string phone_of_jid(const std::string& jid) {
  const std::string suffix = "@s.whatsapp.net";
  if (!ends_with(jid, suffix)) return "";
  return jid.substr(0, jid.size() - suffix.size());
}

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string iso_time(std::int64_t ms) {
  // Division truncates toward zero, so times before 1970 are pushed down first. For ms = -1 this
  // gives -1000 / 1000 = -1, the second 23:59:59, and the millisecond term below folds -1 to 999
  // to match.
  std::time_t secs = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[80];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<int>(((ms % 1000) + 1000) % 1000));
  return buf;
}

std::optional<std::int64_t> parse_iso_time(const std::string& text) {
  int y, mo, d, h, mi, s;
  char tail[8] = {0};
  // The tail is optional, so six matches are enough. "2026-03-11T05:00:00.250Z" leaves ".250Z" in
  // it; the width of 7 keeps the text and its terminator within the 8 bytes.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%7s", &y, &mo, &d, &h, &mi, &s, tail) < 6) {
    return std::nullopt;
  }
  std::string rest = tail;
  // A tail must be empty, "Z" or start with a dot, so "+05:00" is refused. The fraction is dropped
  // and a missing "Z" still means UTC.
  if (!rest.empty() && rest != "Z" && rest.rfind('.', 0) != 0) return std::nullopt;
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return std::nullopt;
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  // timegm reads the fields as UTC; mktime would apply the machine's own zone.
  return static_cast<std::int64_t>(timegm(&tm)) * 1000;
}

std::string day_key(std::int64_t ms, int offset_minutes) {
  // Shifts the moment and then reads the UTC date of the result: 2026-03-11T03:00Z at -300 becomes
  // 2026-03-10T22:00, so the day is 2026-03-10.
  return iso_time(ms + static_cast<std::int64_t>(offset_minutes) * 60 * 1000).substr(0, 10);
}

json message_json(const Message& m) {
  bool incoming = !m.from_me;
  json key = {{"remoteJid", m.chat_jid}, {"fromMe", m.from_me}, {"id", m.whatsapp_id}};
  // In a group remoteJid names the group, so the writer of an incoming message has to be given
  // separately.
  if (is_group_jid(m.chat_jid) && incoming) key["participant"] = m.sender_jid;
  json j = {{"id", m.id},
            {"whatsappId", m.whatsapp_id},
            {"jid", m.chat_jid},
            {"chatJid", m.chat_jid},
            {"remoteJid", m.chat_jid},
            {"senderJid", m.sender_jid},
            {"key", key},
            {"text", m.text},
            {"caption", m.caption},
            {"createdAt", iso_time(m.created_ms)},
            {"fromMe", m.from_me},
            {"direction", incoming ? "incoming" : "outgoing"},
            {"type", m.type},
            {"status", m.status}};
  // The fields from here on are left out when empty, so a reader must test for their presence.
  if (!m.client_message_id.empty()) j["clientMessageId"] = m.client_message_id;
  if (!m.sender_pn.empty()) j["senderPn"] = m.sender_pn;
  if (!m.push_name.empty()) j["pushName"] = m.push_name;
  if (!m.error.empty()) j["error"] = {{"message", m.error}};
  // A message whose media has no bytes still gets a media object and an address, with available
  // set to false.
  if (m.media) {
    j["media"] = {{"available", !m.media->bytes.empty()},
                  {"url", m.media->url.empty() ? "/media/" + m.id : m.media->url},
                  {"fileName", m.media->file_name},
                  {"mimeType", m.media->mime}};
  }
  return j;
}

json chat_json(const Session& s, const Chat& c) {
  const Message* last = nullptr;
  // All chats of a session share one message vector, so each call scans the whole history. The
  // latest is chosen by time and then by seq, not by position, because an injected message can
  // carry an older createdAt than those before it.
  for (const auto& m : s.messages) {
    if (m.chat_jid != c.jid) continue;
    if (!last || m.created_ms > last->created_ms ||
        (m.created_ms == last->created_ms && m.seq > last->seq)) {
      last = &m;
    }
  }
  bool group = is_group_jid(c.jid);
  // A group counts as sendable at once, a person only with a known phone, so a linked-device chat
  // without one does not. With no messages lastMessage is "" and lastMessageAt is null; a message
  // without text shows its caption.
  json j = {{"jid", c.jid},
            {"name", c.name},
            {"pushName", c.push_name},
            {"phone", c.phone},
            {"sendable", group || !c.phone.empty()},
            {"lastMessage", last ? (last->text.empty() ? last->caption : last->text) : ""},
            {"lastMessageAt", last ? json(iso_time(last->created_ms)) : json()},
            {"unreadCount", c.unread}};
  if (!c.name.empty()) j["title"] = c.name;
  if (group) {
    j["participantCount"] = c.participants;
    j["announce"] = c.announce;
  } else {
    j["isBusiness"] = c.is_business;
  }
  return j;
}

// Chats are stored by JID, but messages are appended and take fresh numbers from next_seq. A
// second call would therefore duplicate the history, which is why connect_locked checks seeded
// first.
void seed_phone(Session& s, std::int64_t now, std::int64_t& next_seq) {
  auto add_chat = [&](Chat c) { s.chats[c.jid] = std::move(c); };
  add_chat({"51987000111@s.whatsapp.net", "Rosa Quispe", "Rosa", "51987000111", true});
  add_chat(
      {"51987000222@s.whatsapp.net", "Bodega San Martín", "San Martín", "51987000222", true, true});
  add_chat({"51987000333@s.whatsapp.net", "Carlos Huamán", "Carlos", "51987000333", true});
  // A linked-device identity: WhatsApp has not given its number yet.
  add_chat({"208765432101234@lid", "", "Cliente nuevo", "", true});
  // Names from strangers may carry markup and direction overrides.
  add_chat({"51987000444@s.whatsapp.net", "<img src=x onerror=alert(1)>\u202Etxt.exe", "",
            "51987000444", true});
  add_chat({"120363000000000001@g.us", "Proveedores Lima", "", "", false, false, 12, false});
  add_chat({"120363000000000002@g.us", "Avisos del mercado", "", "", false, false, 40, true});
  s.chats["51987000111@s.whatsapp.net"].unread = 1;

  // Lima midnight that opened today, in UTC milliseconds.
  std::int64_t lima_midnight = ((now + kLimaOffsetMs) / kDayMs) * kDayMs - kLimaOffsetMs;
  // Hours are Lima hours counted from that midnight, which is 05:00 UTC. at(2, 23, 50) falls at
  // 04:50 UTC and at(1, 0, 10) at 05:10 UTC on the same date.
  auto at = [&](int days_ago, int hour, int minute) {
    return lima_midnight - days_ago * kDayMs + (hour * 60LL + minute) * 60 * 1000;
  };
  auto add = [&](const std::string& jid, std::int64_t when, bool from_me, const std::string& text,
                 const std::string& sender = "", const std::string& sender_pn = "") {
    Message m;
    m.seq = next_seq++;
    m.id = "m-" + std::to_string(m.seq);
    m.whatsapp_id = "wa-" + std::to_string(m.seq);
    m.chat_jid = jid;
    // In a direct chat the sender is the chat itself; a group message has to pass its writer.
    m.sender_jid = from_me ? "" : (sender.empty() ? jid : sender);
    m.sender_pn = sender_pn;
    m.from_me = from_me;
    m.text = text;
    // Today's fixed hours may not have come yet: at 06:00 in Lima, at(0, 8, 30) would lie in the
    // future, so it is held at one second before now. Messages held this way share a time and are
    // ordered by seq.
    m.created_ms = std::min(when, now - 1000);
    m.status = from_me ? "read" : "received";
    s.messages.push_back(std::move(m));
  };
  add("51987000111@s.whatsapp.net", at(1, 9, 12), false, "Buenos días, ¿tienen arroz superior?");
  add("51987000111@s.whatsapp.net", at(1, 9, 15), true, "Sí, a S/ 4.20 el kilo.");
  add("51987000111@s.whatsapp.net", at(0, 0, 5), false, "Mándeme 5 kilos por favor");
  // Two Lima days either side of midnight, the same UTC day.
  add("51987000333@s.whatsapp.net", at(2, 23, 50), false, "¿Hasta qué hora atienden?");
  add("51987000333@s.whatsapp.net", at(1, 0, 10), true, "Hasta las 10 de la noche.");
  add("51987000222@s.whatsapp.net", at(3, 16, 0), false, "Le envío la lista de precios mañana.");
  add("208765432101234@lid", at(0, 8, 30), false, "Hola, quisiera una cotización");
  add("51987000444@s.whatsapp.net", at(0, 7, 0), false,
      "<b>Oferta</b> javascript:alert(1) <a href=\"javascript:alert(2)\">clic</a>");
  add("120363000000000001@g.us", at(1, 18, 0), false, "Mañana llega el pedido de azúcar.",
      "51987000555@s.whatsapp.net", "51987000555");
  s.seeded = true;
}

std::string qr_data_url(const std::string& session_id, int serial) {
  constexpr int kCells = 25;
  // The same session id and serial give the same picture within a run, so repeated polls do not
  // change it. No data is encoded: apart from the three corner squares the cells are
  // pseudo-random.
  std::size_t h = std::hash<std::string>{}(session_id + "#" + std::to_string(serial));
  std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 29 29\" "
      "width=\"232\" height=\"232\" shape-rendering=\"crispEdges\">"
      "<rect width=\"29\" height=\"29\" fill=\"#fff\"/><path fill=\"#000\" d=\"";
  auto finder = [](int x, int y) {
    return x < 7 && y < 7 ? true : (x >= kCells - 7 && y < 7) || (x < 7 && y >= kCells - 7);
  };
  for (int y = 0; y < kCells; ++y) {
    for (int x = 0; x < kCells; ++x) {
      bool dark;
      if (finder(x, y)) {
        // Moves the right and lower corners onto 0 to 6 so that one test draws all three: x = 20
        // becomes 2. The outer ring and the 3 by 3 core are dark, the ring between them light.
        int fx = x >= kCells - 7 ? x - (kCells - 7) : x,
            fy = y >= kCells - 7 ? y - (kCells - 7) : y;
        dark =
            fx == 0 || fy == 0 || fx == 6 || fy == 6 || (fx >= 2 && fx <= 4 && fy >= 2 && fy <= 4);
      } else {
        // The unsigned product wraps on purpose. A high bit is taken because the low bits of such
        // a generator repeat quickly; the shift by 61 needs a 64-bit size_t.
        h = h * 6364136223846793005ULL + 1442695040888963407ULL;
        dark = (h >> 61) & 1;
      }
      // The shift by 2 leaves a light margin on each side: 2 + 25 + 2 = 29, the viewBox size.
      if (dark) svg += "M" + std::to_string(x + 2) + " " + std::to_string(y + 2) + "h1v1h-1z";
    }
  }
  svg += "\"/></svg>";
  return "data:image/svg+xml;base64," + encoding::base64_encode(svg);
}

}  // namespace norvek::sandbox::gateway
