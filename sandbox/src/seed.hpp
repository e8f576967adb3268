// The demo shop "Bodega Demo" (and, for benchmarks, a large catalog).
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>
#include <cstdint>

#include <string>

namespace norvek::sandbox {

// kind: "demo" or "large" (demo plus 20,000 products). Runs inside the caller's transaction.
void seed_database(SQLite::Database& db, const std::string& kind);

constexpr std::int64_t kGenericCustomerId = 3;
constexpr std::int64_t kPeriodId = 188;

}  // namespace norvek::sandbox
