// The gateway's front: its routes, its refusals in the gateway's shape, and a reset.
#include "gateway/gateway.hpp"

#include <exception>

#include "common/encoding.hpp"
#include "gateway/internal.hpp"
#include "text.hpp"

namespace norvek::sandbox::gateway {
namespace net = boost::asio;
using namespace internal;

namespace {

// Splits before decoding, so an encoded slash stays inside its part: "/chats/a%2Fb/days" gives
// "chats", "a/b", "days". A trailing slash adds an empty part, so "/chats/" has two and matches no
// list route. A route that starts with a slash yields at least one part, which rest() needs to
// read parts[0].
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
    // A name without a final slash must end there or be followed by one: "/chats" and "/chats/x"
    // match, "/chatsx" doesn't.
    if (route.rfind(f, 0) == 0 &&
        (f.back() == '/' || route.size() == f.size() || route[f.size()] == '/')) {
      return true;
    }
  }
  return false;
}

// The sequence and event counters keep counting, so a status timer armed before the reset can't
// find a new message under an old id. Sockets are gathered under the lock and dropped after it,
// and memory is handed back last, once the sessions' media has been freed.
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

// Expects a path that owns() accepted, since the prefix is cut off unchecked. Handlers report
// refusals by throwing, and this turns them into the envelope.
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
  // The handler has released the lock by now, which flush() needs because it takes the lock
  // itself.
  flush();
  return res;
}

// The method is checked after the path matches, so a known route with the wrong method gives 405
// and an unknown path falls through to 404.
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
    return chat_list(req, parts[0]);
  }
  throw Failure{404, "NOT_FOUND", "Ruta no encontrada."};
}

}  // namespace norvek::sandbox::gateway
