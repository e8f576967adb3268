// Uploaded files: the upload route, the downloads under /files/ and the image host's stand-in.
// Stored names are made here (never the sender's file name, which may hold a path or markup).
#include <cctype>
#include <random>

#include "common/encoding.hpp"
#include "handlers/common.hpp"
#include "handlers/handlers.hpp"
#include "multipart.hpp"
#include "store/file_store.hpp"
#include "text.hpp"

namespace norvek::sandbox::handlers {
namespace {
// One row drives three decisions: the extension of the stored name, the type saved with the bytes,
// and whether a download is shown in the browser or offered for saving.
struct FileKind {
  const char* ext;
  const char* mime;
  bool shown_inline;
};
// No markup type: a stored page would run on the sandbox's own origin.
constexpr FileKind kKinds[] = {
    {"pdf", "application/pdf", true},
    {"jpg", "image/jpeg", true},
    {"jpeg", "image/jpeg", true},
    {"png", "image/png", true},
    {"webp", "image/webp", true},
    {"gif", "image/gif", true},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", false},
    {"xls", "application/vnd.ms-excel", false},
    {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document", false},
    {"csv", "text/csv; charset=utf-8", false},
    {"txt", "text/plain; charset=utf-8", false},
    {"zip", "application/zip", false},
};
// Fallback for names without a known extension. It is never shown inline, so content of an
// unlisted type is offered as a download.
constexpr FileKind kUnknownKind = {"bin", "application/octet-stream", false};
constexpr std::size_t kMaxNameBytes = 128;

// Looks at the text after the last dot, in lower case: "Factura.PDF" gives the pdf row, while
// "copia.tar.gz" gives "gz", which is not listed, and so the unknown kind. A name ending in a dot
// has an empty extension and also falls through. The reference stays valid because the rows are
// constants with static lifetime.
const FileKind& kind_of(const std::string& file_name) {
  auto dot = file_name.rfind('.');
  if (dot == std::string::npos) return kUnknownKind;
  std::string ext;
  for (char c : file_name.substr(dot + 1)) {
    ext += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  for (const auto& k : kKinds) {
    if (ext == k.ext) return k;
  }
  return kUnknownKind;
}

// Letters, digits, ".", "_" and "-", not starting with a dot: the names this file makes.
bool plain_name(const std::string& name) {
  // The check works on decoded text. With "/", "\" and quotes excluded, an accepted name can go
  // into an address or a quoted header value as it stands.
  if (name.empty() || name.size() > kMaxNameBytes || name.front() == '.') return false;
  for (unsigned char c : name) {
    if (!std::isalnum(c) && c != '.' && c != '_' && c != '-') return false;
  }
  return true;
}

std::string random_hex(int bytes) {
  static thread_local std::mt19937_64 engine{std::random_device{}()};
  std::string raw;
  for (int i = 0; i < bytes; ++i) raw += static_cast<char>(engine() & 0xFF);
  return encoding::hex_encode(raw);
}

// Stores the bytes under a new name "{prefix}-{UTC time}-{random}.{ext}" and returns it.
std::string store_file(App& app, const std::string& prefix, const std::string& sender_name,
                       const std::string& bytes) {
  // The sender's name is used for nothing but choosing a kind; the extension written is the
  // table's own, not the sender's spelling.
  const FileKind& kind = kind_of(sender_name);
  std::string stamp;
  // Only the digits are kept, since a separator such as ":" would make plain_name refuse the
  // stored name later, when the file is asked for.
  for (char c : utc_now()) {
    if (std::isdigit(static_cast<unsigned char>(c))) stamp += c;
  }
  return app.db().with([&](SQLite::Database& db) {
    // A false result from insert leads to another try with fresh random digits. After eight
    // failures it throws, so no caller receives a name that was not stored.
    for (int attempt = 0; attempt < 8; ++attempt) {
      StoredFile f{prefix + "-" + stamp + "-" + random_hex(4) + "." + kind.ext, kind.mime, bytes};
      if (file_store::insert(db, f, utc_now())) return f.name;
    }
    throw std::runtime_error("no se pudo dar un nombre al archivo");
  });
}

// The one part of the form named `field`, refused (400) when absent or empty.
FormPart upload_part(const Request& req, const std::string& field) {
  auto parts = parse_multipart(req.content_type, req.body);
  if (!parts) throw BodyNotJson("El cuerpo no es un formulario multipart/form-data válido.");
  for (auto& p : *parts) {
    // The first part with the right name decides: if it is empty the upload is refused, even when
    // a later part of the same name has content.
    if (p.name != field) continue;
    if (p.body.empty()) throw BodyNotJson("El archivo enviado está vacío.");
    // The part is moved out of the local list, which spares a copy of the whole file.
    return std::move(p);
  }
  throw BodyNotJson("Falta el archivo en el campo " + field + ".");
}
}  // namespace

std::optional<std::string> decoded_file_name(const std::string& encoded) {
  auto name = encoding::percent_decode_strict(encoded);
  if (!name || !plain_name(*name)) return std::nullopt;
  return name;
}

std::string file_address(const Request& req, const std::string& name) {
  return company_host(req) + "/files/" + name;  // plain names need no escaping
}

Response subir_archivo(App& app, const Request& req) {
  FormPart part = upload_part(req, "file");
  return envelope(true, store_file(app, "archivo", part.filename, part.body));
}

Response serve_file(App& app, const Request& req) {
  // The route must hand over a path that starts with "/files/": substr removes that many
  // characters unseen and throws on a shorter path.
  auto name = decoded_file_name(req.path.substr(std::string("/files/").size()));
  if (!name) return refusal(400, "Nombre de archivo no válido.");
  auto f = app.db().with([&](SQLite::Database& db) { return file_store::by_name(db, *name); });
  if (!f) return refusal(404, "El archivo no existe.");
  Response r;
  r.content_type = f->mime;
  r.body = std::move(f->bytes);
  // "nosniff" makes the browser keep to the stored type instead of guessing one from the bytes.
  // The name fits between the quotes unescaped because decoded_file_name lets no quote or control
  // character through.
  r.headers = {
      {"X-Content-Type-Options", "nosniff"},
      {"Content-Disposition", std::string(kind_of(*name).shown_inline ? "inline" : "attachment") +
                                  "; filename=\"" + *name + "\""}};
  return r;
}

// Follows another reply shape than the other uploads: failures carry success, status_code and
// error.message, and the answer holds a full address instead of a bare stored name.
Response image_host_upload(App& app, const Request& req) {
  auto failure = [](const std::string& message) {
    return json_response(
        {{"success", false}, {"status_code", 400}, {"error", {{"message", message}}}}, 400);
  };
  std::string key = req.query.count("key") ? req.query.at("key") : "";
  std::string expected =
      app.db().with([](SQLite::Database& db) { return file_store::image_host_key(db); });
  // A request without a key is compared as empty text, so the empty test is what keeps it from
  // matching when no key is set.
  if (expected.empty() || key != expected) return failure("Invalid API v1 key.");
  FormPart part;
  try {
    part = upload_part(req, "image");
  } catch (const BodyNotJson& e) {
    // Caught here so that a bad form is answered in the image host's shape; left alone, the
    // exception would leave this handler.
    return failure(e.what());
  }
  // The type comes from the bytes, whatever the sender called the file.
  const auto starts = [&](const std::string& magic) {
    return part.body.compare(0, magic.size(), magic) == 0;
  };
  // The chosen name is never stored. It only carries an extension into store_file, so JPEG bytes
  // sent as "x.png" are saved as a .jpg with type image/jpeg.
  const char* as = starts("\xFF\xD8\xFF")                                   ? "foto.jpg"
                   : starts("\x89PNG\r\n\x1A\n")                            ? "foto.png"
                   : starts("GIF8")                                         ? "foto.gif"
                   : starts("RIFF") && part.body.compare(8, 4, "WEBP") == 0 ? "foto.webp"
                                                                            : nullptr;
  if (!as) return failure("Invalid image source.");
  std::string url = file_address(req, store_file(app, "foto", as, part.body));
  return json_response(
      {{"success", true}, {"status", 200}, {"data", {{"url", url}, {"display_url", url}}}});
}

}  // namespace norvek::sandbox::handlers
