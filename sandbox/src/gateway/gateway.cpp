#include "gateway/gateway.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <boost/asio/steady_timer.hpp>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cctype>
#include <iterator>
#include <set>

#include "common/encoding.hpp"
#include "multipart.hpp"
#include "text.hpp"

namespace norvek::sandbox::gateway {
namespace net = boost::asio;

namespace {

// Files of megabytes freed in the heap stay with the process unless handed back: a reset or a
// full cap would otherwise leave the sandbox as large as it ever was.
void give_memory_back() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

// A refusal in the gateway's own shape.
struct Failure {
  int status;
  std::string code, message;
};

Response ok(const json& data, int status = 200) {
  return json_response({{"ok", true}, {"data", data}}, status);
}

Response failure(const Failure& f) {
  return json_response({{"ok", false}, {"error", {{"code", f.code}, {"message", f.message}}}},
                       f.status);
}

const Failure kSessionNotFound{404, "WHATSAPP_SESSION_NOT_FOUND",
                               "La sesión de WhatsApp no existe."};
const Failure kNotConnected{409, "WHATSAPP_NOT_CONNECTED", "WhatsApp no está conectado."};

Failure bad_request(const std::string& message) { return {400, "INVALID_REQUEST", message}; }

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
  return encoding::hex_encode({reinterpret_cast<const char*>(digest), n});
}

std::size_t utf8_chars(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s) {
    if ((c & 0xC0) != 0x80) ++n;
  }
  return n;
}

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::vector<std::string> split_path(const std::string& route) {
  std::vector<std::string> parts;
  std::size_t pos = 1;
  while (pos <= route.size()) {
    auto slash = route.find('/', pos);
    auto piece = route.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
    auto decoded = encoding::percent_decode_strict(piece);
    if (!decoded) throw bad_request("Ruta mal codificada.");
    parts.push_back(*decoded);
    if (slash == std::string::npos) break;
    pos = slash + 1;
  }
  return parts;
}

bool all_digits(const std::string& s) {
  return !s.empty() &&
         std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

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

// Admitted media types and the message kind each one makes.
const std::map<std::string, std::string>& admitted_types() {
  static const std::map<std::string, std::string> types = {
      {"image/jpeg", "image"},        {"image/png", "image"}, {"image/webp", "image"},
      {"video/mp4", "video"},         {"audio/ogg", "audio"}, {"audio/opus", "audio"},
      {"audio/mpeg", "audio"},        {"audio/mp4", "audio"}, {"audio/wav", "audio"},
      {"application/pdf", "document"}};
  return types;
}

std::string bare_mime(const std::string& content_type) {
  return lower(trim(content_type.substr(0, content_type.find(';'))));
}

json session_json(const Session& s) {
  return {{"id", s.id},           {"name", s.name},
          {"deviceName", s.name}, {"phone", s.phone},
          {"state", s.state},     {"restriction", {{"active", false}, {"endsAt", nullptr}}}};
}

json qr_json(const Session& s) {
  json j = {{"state", s.state}};
  if (s.state == "qr_required") {
    j["dataUrl"] = qr_data_url(s.id, s.qr_serial);
    j["expiresAt"] = iso_time(s.qr_expires_ms);
  }
  return j;
}

json send_answer(const Message& m) {
  json msg = message_json(m);
  msg["transport"] = "norvek_pro";
  msg["whatsapp"] = {{"transport", "norvek_pro"}};
  return {
      {"message", msg}, {"whatsapp", {{"transport", "norvek_pro"}}}, {"transport", "norvek_pro"}};
}

constexpr std::size_t kKeptEvents = 1000;
constexpr std::size_t kMaxSockets = 64;
constexpr std::int64_t kQrLifeMs = 60'000;
const char* const kSteps[] = {"sent", "delivered", "read"};

}  // namespace

Gateway::Gateway(Timing timing) : timing_(timing), run_tag_(random_hex(4)) {}

Gateway::~Gateway() = default;

void Gateway::attach(net::any_io_executor executor) {
  std::lock_guard<std::mutex> lock(mutex_);
  executor_ = std::move(executor);
}

bool Gateway::owns(const std::string& path) {
  const std::string prefix = kPrefix;
  if (path.rfind(prefix + "/", 0) != 0) return false;
  std::string route = path.substr(prefix.size());
  if (route == "/realtime/ticket") return true;
  for (const char* first :
       {"/whatsapp/", "/chats", "/contacts", "/groups", "/messages/", "/media/"}) {
    std::string f = first;
    if (route.rfind(f, 0) == 0 &&
        (f.back() == '/' || route.size() == f.size() || route[f.size()] == '/')) {
      return true;
    }
  }
  return false;
}

void Gateway::reset() {
  std::vector<std::shared_ptr<Socket>> open;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    sessions_.clear();
    current_.clear();
    tickets_.clear();
    idempotency_.clear();
    events_.clear();
    outbox_.clear();
    for (auto& w : sockets_) {
      if (auto s = w.lock()) open.push_back(std::move(s));
    }
    sockets_.clear();
  }
  for (auto& s : open) s->drop();
  give_memory_back();
}

Response Gateway::handle(const Request& req) {
  Response res;
  try {
    res = rest(req, req.path.substr(std::string(kPrefix).size()));
  } catch (const Failure& f) {
    res = failure(f);
  } catch (const BodyNotJson& e) {
    res = failure(bad_request(e.what()));
  } catch (const Refusal& e) {
    res = failure(bad_request(e.what()));
  } catch (const std::exception& e) {
    res = failure({500, "INTERNAL_ERROR", std::string("Error interno del servicio: ") + e.what()});
  }
  flush();
  return res;
}

Response Gateway::rest(const Request& req, const std::string& route) {
  auto parts = split_path(route);
  const std::string& m = req.method;
  auto need = [&](const char* method) {
    if (m != method) throw Failure{405, "METHOD_NOT_ALLOWED", "Método no permitido."};
  };
  const std::size_t n = parts.size();
  if (parts[0] == "whatsapp" && n >= 2 && parts[1] == "sessions") return sessions_route(req, parts);
  if (parts[0] == "realtime") {
    need("POST");
    return ticket();
  }
  if (parts[0] == "messages" && n == 2 && parts[1] == "text") {
    need("POST");
    return send_text(req);
  }
  if (parts[0] == "messages" && n == 2 && parts[1] == "media") {
    need("POST");
    return send_media(req);
  }
  if (parts[0] == "media" && n == 2) {
    need("GET");
    return media(parts[1]);
  }
  if (parts[0] == "chats" && n == 3 && (parts[2] == "days" || parts[2] == "messages")) {
    need("GET");
    return parts[2] == "days" ? days(req, parts[1]) : messages(req, parts[1]);
  }
  if (n == 1 && (parts[0] == "chats" || parts[0] == "contacts" || parts[0] == "groups")) {
    need("GET");
    const std::string search = lower(trim(query(req, "search")));
    const int limit = int_query(req, "limit", 50, 1, 500);
    const int offset = int_query(req, "offset", 0, 0, 1'000'000);
    std::lock_guard<std::mutex> lock(mutex_);
    Session& s = current_locked();
    std::vector<json> items;
    for (const auto& [jid, c] : s.chats) {
      bool group = is_group_jid(jid);
      if (parts[0] == "groups" && !group) continue;
      if (parts[0] == "contacts" && (group || !c.contact)) continue;
      json item = chat_json(s, c);
      if (parts[0] == "chats" && item["lastMessageAt"].is_null()) continue;
      if (!search.empty() &&
          lower(c.name + "\n" + c.push_name + "\n" + c.phone).find(search) == std::string::npos) {
        continue;
      }
      items.push_back(std::move(item));
    }
    if (parts[0] == "chats") {
      std::stable_sort(items.begin(), items.end(), [](const json& a, const json& b) {
        return a["lastMessageAt"].get<std::string>() > b["lastMessageAt"].get<std::string>();
      });
    }
    json page = json::array();
    for (std::size_t i = static_cast<std::size_t>(offset);
         i < items.size() && page.size() < static_cast<std::size_t>(limit); ++i) {
      page.push_back(items[i]);
    }
    return ok({{"items", page},
               {"total", items.size()},
               {"hasMore", static_cast<std::size_t>(offset) + page.size() < items.size()}});
  }
  throw Failure{404, "NOT_FOUND", "Ruta no encontrada."};
}

Response Gateway::sessions_route(const Request& req, const std::vector<std::string>& parts) {
  const std::string& m = req.method;
  const std::size_t n = parts.size();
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
      break;
    }
    Session s;
    s.id = "ses-" + random_hex(8);
    s.name = name;
    current_ = s.id;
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
    std::string id = s->id;
    event_locked(id, "whatsapp.state.changed", {{"sessionId", id}, {"state", "logged_out"}});
    sessions_.erase(id);
    idempotency_.erase(id);
    if (current_ == id) current_.clear();
    return ok(nullptr);
  }
  if (n == 4 && parts[3] == "qr" && m == "GET") {
    current_ = s->id;
    if (s->state == "creating" || s->state == "connecting") {
      s->state = "qr_required";
      s->qr_polls = 0;
      ++s->qr_serial;
      s->qr_expires_ms = now_ms() + kQrLifeMs;
      event_locked(s->id, "whatsapp.qr.updated", {{"sessionId", s->id}, {"qr", qr_json(*s)}});
    } else if (s->state == "qr_required") {
      if (s->qr_polls >= timing_.polls_to_pair) {
        connect_locked(*s);  // the simulated phone has scanned it
      } else if (s->qr_expires_ms <= now_ms()) {
        ++s->qr_serial;
        s->qr_expires_ms = now_ms() + kQrLifeMs;
        event_locked(s->id, "whatsapp.qr.updated", {{"sessionId", s->id}, {"qr", qr_json(*s)}});
      }
    }
    if (s->state == "qr_required") ++s->qr_polls;
    return ok(qr_json(*s));
  }
  if (n == 5 && parts[3] == "qr" && parts[4] == "regenerate") {
    if (m != "POST") throw Failure{405, "METHOD_NOT_ALLOWED", "Método no permitido."};
    if (s->state == "connected") {
      throw Failure{409, "SESSION_ALREADY_CONNECTED", "La sesión ya está conectada."};
    }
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

Session* Gateway::session_locked(const std::string& id) {
  auto it = sessions_.find(id);
  return it == sessions_.end() ? nullptr : &it->second;
}

void Gateway::connect_locked(Session& s) {
  s.state = "connected";
  s.qr_polls = 0;
  auto dash = s.name.find(" - ");
  std::string digits = dash == std::string::npos ? "" : s.name.substr(0, dash);
  if (!digits.empty() && digits[0] == '+') digits.erase(0, 1);
  s.phone =
      all_digits(digits) && digits.size() >= 10 && digits.size() <= 15 ? digits : "51900000099";
  if (!s.seeded) seed_phone(s, now_ms(), next_seq_);
  event_locked(s.id, "whatsapp.qr.updated",
               {{"sessionId", s.id}, {"qr", {{"state", "connected"}}}});
  event_locked(s.id, "whatsapp.state.changed", {{"sessionId", s.id}, {"state", s.state}});
}

std::string Gateway::recipient_jid_locked(Session& s, const std::string& to) {
  if (is_group_jid(to)) {
    if (!s.chats.count(to)) {
      throw Failure{404, "WHATSAPP_GROUP_NOT_FOUND", "La sesión no pertenece al grupo."};
    }
    return to;
  }
  // Numbers ending in 000404 play numbers that have no WhatsApp.
  if (!all_digits(to) || to.size() < 10 || to.size() > 15 || to.size() < 6 ||
      to.compare(to.size() - 6, 6, "000404") == 0) {
    throw Failure{404, "WHATSAPP_RECIPIENT_NOT_FOUND", "Destinatario no encontrado."};
  }
  return to + "@s.whatsapp.net";
}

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
  std::string session_id = s.id, message_id = stored.id;
  later(timing_.status_step,
        [this, session_id, message_id] { progress(session_id, message_id, 0); });
  return stored;
}

namespace {
// The key of a send: the header, else the body's clientMessageId.
std::string idempotency_key(const Request& req, const std::string& client_id) {
  return trim(req.idempotency_key).empty() ? client_id : trim(req.idempotency_key);
}
}  // namespace

Response Gateway::send_text(const Request& req) {
  json body = parse_body(req);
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
  remember_locked(s.id, key, fingerprint, answer);
  return answer;
}

Response Gateway::send_media(const Request& req) {
  auto form = parse_multipart(req.content_type, req.body);
  if (!form) throw bad_request("Se esperaba un formulario multipart.");
  std::map<std::string, std::string> fields;
  const FormPart* file = nullptr;
  for (const auto& part : *form) {
    if (part.name == "file") {
      file = &part;
    } else if (!part.name.empty()) {
      fields[part.name] = part.body;
    }
  }
  if (!file || file->body.empty()) throw bad_request("Falta el archivo.");
  std::string to = trim(fields["to"]), caption = fields["caption"];
  bool ptt = lower(trim(fields["ptt"])) == "true";
  std::string key = idempotency_key(req, trim(fields["clientMessageId"]));
  if (key.size() > 200) throw bad_request("Idempotency-Key demasiado largo.");
  std::string mime = bare_mime(file->content_type);
  std::string file_name = file->filename.empty() ? "archivo" : file->filename.substr(0, 255);

  std::lock_guard<std::mutex> lock(mutex_);
  Session& s = current_locked();
  std::string fingerprint = sha256_hex("media\n" + to + "\n" + caption + "\n" + (ptt ? "1" : "0") +
                                       "\n" + file_name + "\n" + mime + "\n" + file->body);
  if (auto replay = replay_locked(s, key, fingerprint)) return *replay;
  if (s.state != "connected") throw kNotConnected;
  auto kind = admitted_types().find(mime);
  if (kind == admitted_types().end() || (ptt && mime != "audio/ogg" && mime != "audio/opus")) {
    throw Failure{415, "UNSUPPORTED_MEDIA_TYPE", "Tipo de archivo no admitido: " + mime + "."};
  }
  if (file->body.size() > kMaxMediaBytes) {
    throw Failure{413, "MEDIA_TOO_LARGE", "El archivo supera los 16 MB."};
  }
  if (utf8_chars(caption) > kMaxTextChars) {
    throw Failure{413, "MESSAGE_TOO_LONG", "El texto supera los 65536 caracteres."};
  }
  std::string jid = recipient_jid_locked(s, to);
  Message m;
  m.client_message_id = key;
  m.caption = caption;
  m.type = ptt ? "ptt" : kind->second;
  m.media = Media{file->body, mime, file_name, {}};
  Response answer = ok(send_answer(store_send_locked(s, jid, std::move(m))));
  cap_media_locked();
  remember_locked(s.id, key, fingerprint, answer);
  return answer;
}

Response Gateway::days(const Request& req, const std::string& jid) {
  const int limit = int_query(req, "limit", 30, 1, 366);
  const int offset = int_query(req, "timezoneOffsetMinutes", -300, -840, 840);
  const std::string before = query(req, "beforeDay");
  if (!before.empty() && !is_iso_day(before)) throw bad_request("beforeDay va como AAAA-MM-DD.");
  std::lock_guard<std::mutex> lock(mutex_);
  Session& s = current_locked();
  std::map<std::string, int, std::greater<>> counts;
  for (const auto& m : s.messages) {
    if (m.chat_jid == jid) ++counts[day_key(m.created_ms, offset)];
  }
  json items = json::array();
  bool more = false;
  for (const auto& [day, count] : counts) {
    if (!before.empty() && day >= before) continue;
    if (items.size() == static_cast<std::size_t>(limit)) {
      more = true;
      break;
    }
    items.push_back({{"day", day}, {"messageCount", count}});
  }
  json next = more ? items.back()["day"] : json();
  return ok({{"items", items}, {"nextDay", next}, {"hasMore", more}});
}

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
    auto seq = dot == std::string::npos ? std::nullopt : parse_integer(cursor.substr(dot + 1));
    if (!ms || !seq) throw Failure{400, "INVALID_CURSOR", "Cursor no válido."};
    before = std::make_pair(*ms, *seq);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  Session& s = current_locked();
  std::vector<const Message*> found;
  for (const auto& m : s.messages) {
    if (m.chat_jid != jid || day_key(m.created_ms, offset) != day) continue;
    if (before && std::make_pair(m.created_ms, m.seq) >= *before) continue;
    found.push_back(&m);
  }
  std::sort(found.begin(), found.end(), [](const Message* a, const Message* b) {
    return std::make_pair(a->created_ms, a->seq) < std::make_pair(b->created_ms, b->seq);
  });
  std::size_t first = found.size() > static_cast<std::size_t>(limit) ? found.size() - limit : 0;
  json items = json::array();
  for (std::size_t i = first; i < found.size(); ++i) items.push_back(message_json(*found[i]));
  json next;
  if (first > 0) {
    next = std::to_string(found[first]->created_ms) + "." + std::to_string(found[first]->seq);
  }
  if (auto chat = s.chats.find(jid); chat != s.chats.end() && !before) chat->second.unread = 0;
  return ok({{"items", items}, {"nextCursor", next}, {"hasMore", first > 0}});
}

Response Gateway::media(const std::string& id) {
  std::lock_guard<std::mutex> lock(mutex_);
  Session& s = current_locked();
  for (const auto& m : s.messages) {
    if (m.id != id || !m.media || m.media->bytes.empty()) continue;  // empty: let go
    Response r;
    r.content_type = m.media->mime;  // one of the admitted types, never markup
    r.body = m.media->bytes;
    r.headers = {{"X-Content-Type-Options", "nosniff"},
                 {"Content-Security-Policy", "sandbox"},
                 {"Content-Disposition", "inline"}};
    return r;
  }
  throw Failure{404, "MEDIA_NOT_FOUND", "Archivo no encontrado."};
}

void Gateway::cap_media_locked() {
  std::size_t total = 0;
  std::vector<std::pair<std::int64_t, Media*>> by_age;  // sequence numbers run across sessions
  for (auto& [id, session] : sessions_) {
    for (auto& m : session.messages) {
      if (!m.media || m.media->bytes.empty()) continue;
      total += m.media->bytes.size();
      by_age.emplace_back(m.seq, &*m.media);
    }
  }
  if (total <= kMaxHeldMediaBytes) return;
  std::sort(by_age.begin(), by_age.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [seq, media] : by_age) {
    if (total <= kMaxHeldMediaBytes) break;
    total -= media->bytes.size();
    std::string().swap(media->bytes);  // the message stays, its file is no longer available
  }
  give_memory_back();
}

Response Gateway::ticket() {
  std::lock_guard<std::mutex> lock(mutex_);
  Session& s = current_locked();
  auto now = std::chrono::steady_clock::now();
  for (auto it = tickets_.begin(); it != tickets_.end();) {
    it = it->second.expires <= now ? tickets_.erase(it) : std::next(it);
  }
  std::string t = random_hex(24);
  tickets_[t] = {s.id, now + timing_.ticket_life};
  return ok({{"ticket", t}});
}

std::optional<std::string> Gateway::redeem_ticket(const std::string& ticket) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = tickets_.find(ticket);
  if (it == tickets_.end()) return std::nullopt;
  Ticket t = it->second;
  tickets_.erase(it);
  if (t.expires <= std::chrono::steady_clock::now() || !sessions_.count(t.session_id)) {
    return std::nullopt;
  }
  return t.session_id;
}

void Gateway::add_socket(const std::shared_ptr<Socket>& socket) {
  std::shared_ptr<Socket> shed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    sockets_.erase(std::remove_if(sockets_.begin(), sockets_.end(),
                                  [](const std::weak_ptr<Socket>& w) { return w.expired(); }),
                   sockets_.end());
    if (sockets_.size() >= kMaxSockets) {
      shed = sockets_.front().lock();
      sockets_.erase(sockets_.begin());
    }
    sockets_.push_back(socket);
  }
  if (shed) shed->drop();
}

std::size_t Gateway::open_sockets() {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<std::size_t>(
      std::count_if(sockets_.begin(), sockets_.end(),
                    [](const std::weak_ptr<Socket>& w) { return !w.expired(); }));
}

void Gateway::event_locked(const std::string& session_id, const std::string& type, json data) {
  Event e;
  e.id = "ev-" + run_tag_ + "-" + std::to_string(next_event_++);
  e.session_id = session_id;
  e.frame = std::make_shared<const std::string>(
      json{{"type", type}, {"eventId", e.id}, {"data", std::move(data)}}.dump(
          -1, ' ', false, json::error_handler_t::replace));
  events_.push_back(e);
  if (events_.size() > kKeptEvents) events_.pop_front();
  outbox_.push_back(std::move(e));
}

void Gateway::flush() {
  std::vector<Event> out;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    out.swap(outbox_);
  }
  for (const auto& e : out) push(e);
}

void Gateway::push(const Event& e) {
  std::vector<std::shared_ptr<Socket>> targets;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& w : sockets_) {
      if (auto s = w.lock(); s && s->session_id() == e.session_id) targets.push_back(std::move(s));
    }
  }
  for (auto& s : targets) s->send(e.frame);
}

void Gateway::progress(const std::string& session_id, const std::string& message_id,
                       std::size_t step) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Session* s = session_locked(session_id);
    if (!s) return;
    auto m = std::find_if(s->messages.begin(), s->messages.end(),
                          [&](const Message& x) { return x.id == message_id; });
    if (m == s->messages.end()) return;
    // Numbers ending in 000500 accept the send and then fail it, as WhatsApp sometimes does.
    std::string phone = phone_of_jid(m->chat_jid);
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
  flush();
}

void Gateway::later(std::chrono::milliseconds delay, std::function<void()> fn) {
  if (!executor_) return;
  auto timer = std::make_shared<net::steady_timer>(*executor_, delay);
  timer->async_wait([timer, fn = std::move(fn),
                     alive = std::weak_ptr<int>(alive_)](const boost::system::error_code& ec) {
    if (ec || !alive.lock()) return;
    fn();
  });
}

Response Gateway::test_control(const Request& req) {
  try {
    return control(req);
  } catch (const Failure& f) {
    return failure(f);
  }
}

Response Gateway::control(const Request& req) {
  const std::string route = req.path.substr(std::string("/__test/whatsapp").size());
  json body = req.body.empty() ? json::object() : parse_body(req);
  auto answer = [](json extra) {
    extra["ok"] = true;
    return json_response(extra);
  };
  auto text = [&](const char* key) {
    auto v = optional_text(body, key);
    return v ? *v : std::string();
  };
  Response res;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto target = [&]() -> Session& {
      std::string id = text("sessionId");
      if (id.empty()) return current_locked();
      if (Session* s = session_locked(id)) return *s;
      throw kSessionNotFound;
    };
    if (route == "/scan") {
      Session& s = target();
      if (s.state != "connected") connect_locked(s);
      res = answer({{"session", session_json(s)}});
    } else if (route == "/state") {
      Session& s = target();
      static const std::set<std::string> states = {"connected",   "creating",     "connecting",
                                                   "qr_required", "reconnecting", "disconnected",
                                                   "logged_out",  "error"};
      std::string state = text("state");
      if (!states.count(state)) throw Refusal("state no válido.");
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
      std::string sender = from.find('@') == std::string::npos ? from + "@s.whatsapp.net" : from;
      std::string chat_jid = text("chatJid").empty() ? sender : text("chatJid");
      Message m;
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
        if (!bytes || bytes->empty()) throw Refusal("media.base64 no es Base64 válido.");
        if (kind == admitted_types().end()) throw Refusal("media.mimeType no admitido.");
        m.type = kind->second;
        m.media = Media{*bytes, mime, optional_text(media, "fileName").value_or("archivo"),
                        optional_text(media, "url").value_or("")};
      }
      if (m.text.empty() && !m.media) throw Refusal("Falta text o media.");
      auto& chat = s.chats[chat_jid];
      if (chat.jid.empty()) {
        chat.jid = chat_jid;
        chat.phone = phone_of_jid(chat_jid);
        chat.push_name = m.push_name;
      }
      ++chat.unread;
      s.messages.push_back(m);
      if (m.media) cap_media_locked();
      event_locked(s.id, "whatsapp.message.received", {{"message", message_json(m)}});
      res = answer({{"message", message_json(m)}, {"eventId", events_.back().id}});
    } else if (route == "/replay") {
      std::string id = text("eventId");
      auto it =
          std::find_if(events_.begin(), events_.end(), [&](const Event& e) { return e.id == id; });
      if (it == events_.end()) {
        return json_response({{"ok", false}, {"error", "evento desconocido"}}, 404);
      }
      outbox_.push_back(*it);
      res = answer({{"eventId", id}});
    } else if (route == "/events") {
      json items = json::array();
      for (const auto& e : events_) items.push_back(json::parse(*e.frame));
      res = answer({{"items", items}});
    } else if (route == "/messages") {
      Session& s = target();
      std::string chat = text("chatJid"), client = text("clientMessageId");
      json items = json::array();
      for (const auto& m : s.messages) {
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
