// Faults that tests arm through the control route: they make the sandbox misbehave the way
// a real backend or network sometimes does.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace norvek::sandbox {

enum class FaultKind { kBusy, kDropAfterCommit, kDelay, kStatus, kMalformed };

struct Fault {
  FaultKind kind = FaultKind::kStatus;
  std::string route;      // normalised path, e.g. "/Norvek/EmitirV3"
  std::string procedure;  // executor procedure filter (case-insensitive); empty = any
  int count = 1;
  int status = 500;
  int delay_ms = 0;
  bool after_commit = false;  // Status/Malformed: run the handler first, then spoil the answer
};

class Faults {
 public:
  void arm(const Fault& fault);
  void clear();
  // Takes one use of the first armed fault matching route/procedure and kind (any kind when
  // kind is empty).
  std::optional<Fault> take(const std::string& route, const std::string& procedure,
                            std::optional<FaultKind> kind = std::nullopt);
  nlohmann::json list() const;
  bool empty() const;

  static std::optional<FaultKind> kind_from_name(const std::string& name);
  static std::string kind_name(FaultKind kind);

 private:
  mutable std::mutex mutex_;
  std::vector<Fault> armed_;
};

}  // namespace norvek::sandbox
