// The messaging gateway's records in memory: sessions of linked phones, their chats, contacts
// and groups, and the messages of each chat, with the JSON the pages read.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace norvek::sandbox::gateway {

using nlohmann::json;

struct Media {
  std::string bytes, mime, file_name;
  // The address answers give for it: empty for the gateway's own route; a test may inject a
  // message whose address names another host, as a hostile gateway answer would.
  std::string url;
};

struct Message {
  std::string id, client_message_id, whatsapp_id;
  std::string chat_jid, sender_jid, sender_pn;
  std::string text, caption, type = "text", status, push_name;
  std::string error;  // why WhatsApp refused it
  bool from_me = false;
  std::int64_t created_ms = 0;  // epoch milliseconds
  std::int64_t seq = 0;         // order of arrival, breaks ties in time
  std::optional<Media> media;
};

// One entry of the chats, contacts or groups lists.
struct Chat {
  std::string jid, name, push_name, phone;
  bool contact = false;  // listed among the contacts
  bool is_business = false;
  int participants = 0;  // groups
  bool announce = false;
  int unread = 0;
};

struct Session {
  std::string id, name, phone, state = "creating";
  int qr_polls = 0;  // answered while a QR was pending
  int qr_serial = 0;
  std::int64_t qr_expires_ms = 0;
  bool seeded = false;
  std::map<std::string, Chat> chats;  // by JID
  std::vector<Message> messages;      // in order of arrival
};

bool is_group_jid(const std::string& jid);
// "51987000111" for "51987000111@s.whatsapp.net"; empty for groups and linked-device identities.
std::string phone_of_jid(const std::string& jid);

std::int64_t now_ms();
std::string iso_time(std::int64_t ms);  // "2026-03-11T05:00:00.000Z"
std::optional<std::int64_t> parse_iso_time(const std::string& text);
// The calendar day of a moment at a fixed offset from UTC in minutes (Lima: -300).
std::string day_key(std::int64_t ms, int offset_minutes);

json message_json(const Message& m);
json chat_json(const Session& s, const Chat& c);

// The demo phone's address book and history, placed around the Lima days before now.
void seed_phone(Session& s, std::int64_t now, std::int64_t& next_seq);

// A QR picture (SVG) as a data URL; its pattern changes with the serial.
std::string qr_data_url(const std::string& session_id, int serial);

}  // namespace norvek::sandbox::gateway
