/*
 * Keeps the armed faults in a list that requests consume as they match. The oldest matching fault
 * is used first, and the mutex covers both the search and the countdown, so two requests cannot
 * use up the same last count.
 */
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

// An armed fault without a procedure matches whatever procedure is given, and a call without a
// kind accepts all kinds. Returns nullopt when nothing matches.
std::optional<Fault> Faults::take(const std::string& route, const std::string& procedure,
                                  std::optional<FaultKind> kind) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = armed_.begin(); it != armed_.end(); ++it) {
    if (!iequals(it->route, route)) continue;
    if (!it->procedure.empty() && !iequals(it->procedure, procedure)) continue;
    if (kind && it->kind != *kind) continue;
    // Copied before the erase, which would invalidate the entry. A fault armed with count 2 is
    // returned twice and then removed; a count of 0 still fires once.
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
    out.push_back({{"kind", kind_name(f.kind)},
                   {"route", f.route},
                   {"procedure", f.procedure},
                   {"count", f.count},
                   {"status", f.status},
                   {"delayMs", f.delay_ms},
                   {"afterCommit", f.after_commit}});
  }
  return out;
}

// The inverse of kind_name; names are case-sensitive and an unknown one gives nullopt.
std::optional<FaultKind> Faults::kind_from_name(const std::string& name) {
  if (name == "busy") return FaultKind::kBusy;
  if (name == "drop") return FaultKind::kDropAfterCommit;
  if (name == "delay") return FaultKind::kDelay;
  if (name == "status") return FaultKind::kStatus;
  if (name == "malformed") return FaultKind::kMalformed;
  return std::nullopt;
}

std::string Faults::kind_name(FaultKind kind) {
  switch (kind) {
    case FaultKind::kBusy:
      return "busy";
    case FaultKind::kDropAfterCommit:
      return "drop";
    case FaultKind::kDelay:
      return "delay";
    case FaultKind::kStatus:
      return "status";
    case FaultKind::kMalformed:
      return "malformed";
  }
  return "status";
}

}  // namespace norvek::sandbox
