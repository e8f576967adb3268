// Media: sends of files, the files served back with an admitted type only, and the cap on
// what is held in memory.
#include "gateway/gateway.hpp"

#include <algorithm>

#include "gateway/internal.hpp"
#include "multipart.hpp"
#include "text.hpp"

namespace norvek::sandbox::gateway {
using namespace internal;

// Parses the form without the lock, then checks, stores and remembers the send under a single
// hold, so two requests with the same key can't both be stored.
Response Gateway::send_media(const Request& req) {
  auto form = parse_multipart(req.content_type, req.body);
  if (!form) throw bad_request("Se esperaba un formulario multipart.");
  std::map<std::string, std::string> fields;
  const FormPart* file = nullptr;
  for (const auto& part : *form) {
    if (part.name == "file") {
      // Points into form, which must outlive it. With repeated parts the last one wins.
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
  // Covers the file's bytes too, so reusing a key with another file is a conflict. The leading
  // "media" keeps it apart from a text send's fingerprint.
  std::string fingerprint = sha256_hex("media\n" + to + "\n" + caption + "\n" + (ptt ? "1" : "0") +
                                       "\n" + file_name + "\n" + mime + "\n" + file->body);
  // A replay comes before the connection check: a retry gets its first answer even if the session
  // has since disconnected.
  if (auto replay = replay_locked(s, key, fingerprint)) return *replay;
  if (s.state != "connected") throw kNotConnected;
  auto kind = admitted_types().find(mime);
  // Voice notes are limited to two of the audio types: audio/mpeg passes as plain audio but gives
  // 415 with ptt set.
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
  // The new file survives the cap: it has the highest sequence number, and at 16 MB or less it
  // fits under the total by itself. The key is remembered last, so a refused send leaves it free
  // for another try.
  cap_media_locked();
  remember_locked(s.id, key, fingerprint, answer);
  return answer;
}

// The id is the message's own id, looked up in the current session only, so another session's file
// gives 404.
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
  // The pointers stay valid because no message is added or removed while the lock is held.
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
  // Stops as soon as the total fits: five files of 16 MB make 80 MB, and letting the oldest go
  // leaves 64 MB, which is not over the cap.
  for (auto& [seq, media] : by_age) {
    if (total <= kMaxHeldMediaBytes) break;
    total -= media->bytes.size();
    // Swapping with a temporary frees the buffer, whereas clear() would keep its capacity. The
    // empty bytes are also the mark by which media() knows the file is gone.
    std::string().swap(media->bytes);  // the message stays, its file is no longer available
  }
  give_memory_back();
}

}  // namespace norvek::sandbox::gateway
