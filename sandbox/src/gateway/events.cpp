// Events: the socket's single-use tickets, the open sockets, and the frames kept for replays
// and pushed to each session's sockets.
#include "gateway/gateway.hpp"

#include <boost/asio/steady_timer.hpp>

#include <algorithm>

#include "gateway/internal.hpp"
#include "text.hpp"

namespace norvek::sandbox::gateway {
namespace net = boost::asio;
using namespace internal;

namespace {

// Bounds the replay history: event_locked drops the oldest frame once this many are exceeded.
constexpr std::size_t kKeptEvents = 1000;
constexpr std::size_t kMaxSockets = 64;

}  // namespace

// Expired tickets are swept here, at issue time, so tickets nobody redeems don't pile up in the
// map.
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
  // Erased before the checks below, so even an expired ticket, or one whose session is gone, can't
  // be presented twice.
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
    // Closed sockets leave only expired weak pointers; they go first so that the cap counts live
    // connections.
    sockets_.erase(std::remove_if(sockets_.begin(), sockets_.end(),
                                  [](const std::weak_ptr<Socket>& w) { return w.expired(); }),
                   sockets_.end());
    if (sockets_.size() >= kMaxSockets) {
      shed = sockets_.front().lock();
      sockets_.erase(sockets_.begin());
    }
    sockets_.push_back(socket);
  }
  // Dropped after the lock is released: mutex_ isn't recursive, so a socket calling back into the
  // gateway would otherwise deadlock.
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
  // The frame is shared, so history, outbox and sockets hold one text. The replace handler turns
  // invalid UTF-8 into a substitute character, where the default would throw.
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

// Collects strong pointers under the lock and sends after it, so a slow send doesn't hold up the
// gateway and no target is destroyed midway.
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

void Gateway::later(std::chrono::milliseconds delay, std::function<void()> fn) {
  if (!executor_) return;
  auto timer = std::make_shared<net::steady_timer>(*executor_, delay);
  // The handler holds its own timer, which would otherwise be destroyed on return and cancel the
  // wait. The weak copy of alive_ tells it when the gateway is gone, and then fn, which captures
  // this, is not run.
  timer->async_wait([timer, fn = std::move(fn),
                     alive = std::weak_ptr<int>(alive_)](const boost::system::error_code& ec) {
    if (ec || !alive.lock()) return;
    fn();
  });
}

}  // namespace norvek::sandbox::gateway
