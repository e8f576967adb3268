#include "faults.hpp"

#include "text.hpp"

namespace norvek::sandbox {

void Faults::arm(const Fault& fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  armed_.push_back(fault);
}

void Faults::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  armed_.clear();
}

std::optional<Fault> Faults::take(const std::string& route, const std::string& procedure,
                                  std::optional<FaultKind> kind) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = armed_.begin(); it != armed_.end(); ++it) {
    if (!iequals(it->route, route)) continue;
    if (!it->procedure.empty() && !iequals(it->procedure, procedure)) continue;
    if (kind && it->kind != *kind) continue;
    Fault taken = *it;
    if (--it->count <= 0) armed_.erase(it);
    return taken;
  }
  return std::nullopt;
}

bool Faults::empty() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return armed_.empty();
}

nlohmann::json Faults::list() const {
  std::lock_guard<std::mutex> lock(mutex_);
  nlohmann::json out = nlohmann::json::array();
  for (const auto& f : armed_) {
    out.push_back({{"kind", kindName(f.kind)},
                   {"route", f.route},
                   {"procedure", f.procedure},
                   {"count", f.count},
                   {"status", f.status},
                   {"delayMs", f.delayMs},
                   {"afterCommit", f.afterCommit}});
  }
  return out;
}

std::optional<FaultKind> Faults::kindFromName(const std::string& name) {
  if (name == "busy") return FaultKind::Busy;
  if (name == "drop") return FaultKind::DropAfterCommit;
  if (name == "delay") return FaultKind::Delay;
  if (name == "status") return FaultKind::Status;
  if (name == "malformed") return FaultKind::Malformed;
  return std::nullopt;
}

std::string Faults::kindName(FaultKind kind) {
  switch (kind) {
    case FaultKind::Busy:
      return "busy";
    case FaultKind::DropAfterCommit:
      return "drop";
    case FaultKind::Delay:
      return "delay";
    case FaultKind::Status:
      return "status";
    case FaultKind::Malformed:
      return "malformed";
  }
  return "status";
}

}  // namespace norvek::sandbox
