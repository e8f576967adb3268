/*
 * Gives each of n distinct keys its own slot among n, so lookups need no collision handling. Keys
 * are hashed into buckets, then each bucket searches for a displacement pair that sends all its
 * keys to free slots. build_perfect_hash feeds seeds to try_seed until one works. A lookup has to
 * use the same hash functions with the resulting seed, bucket count and displacements.
 */
#include "perfect_hash.hpp"

#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <unordered_set>

#include "shell/asset_hash.hpp"

namespace norvek::pack {
namespace {

bool try_seed(const std::vector<std::string>& keys, uint64_t seed, PerfectHash& out) {
  const auto n = static_cast<uint32_t>(keys.size());
  // Rounds up to about five keys per bucket: 11 keys give (11 + 4) / 5 = 3 buckets.
  const uint32_t buckets = std::max<uint32_t>(1, (n + 4) / 5);
  std::vector<uint64_t> hashes(n);
  std::vector<std::vector<uint32_t>> members(buckets);
  for (uint32_t i = 0; i < n; ++i) {
    hashes[i] = asset_key_hash(keys[i], seed);
    members[asset_bucket(hashes[i], buckets)].push_back(i);
  }
  std::vector<uint32_t> order(buckets);
  std::iota(order.begin(), order.end(), 0);
  // Fullest buckets go first, while many slots are still free. The stable sort keeps ties in index
  // order, so equal input gives an equal table.
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return members[a].size() > members[b].size(); });

  std::vector<bool> taken(n, false);
  std::vector<uint32_t> disp(2 * static_cast<size_t>(buckets), 0);
  std::vector<uint32_t> slot_of(n, 0);
  std::vector<uint32_t> trial;
  const uint32_t limit = std::max<uint32_t>(n, 64);
  for (uint32_t b : order) {
    const auto& keys_in = members[b];
    if (keys_in.empty()) continue;
    bool placed = false;
    for (uint32_t d0 = 0; d0 < limit && !placed; ++d0) {
      for (uint32_t d1 = 0; d1 < limit && !placed; ++d1) {
        trial.clear();
        bool ok = true;
        for (uint32_t k : keys_in) {
          const uint32_t s = asset_slot(hashes[k], d0, d1, n);
          // A slot may clash with an earlier bucket or with a key of this one. Nothing is marked
          // taken until the whole bucket fits, so a failed pair needs no undo.
          if (taken[s] || std::find(trial.begin(), trial.end(), s) != trial.end()) {
            ok = false;
            break;
          }
          trial.push_back(s);
        }
        if (!ok) continue;
        for (size_t j = 0; j < keys_in.size(); ++j) {
          taken[trial[j]] = true;
          slot_of[keys_in[j]] = trial[j];
        }
        disp[2 * b] = d0;
        disp[2 * b + 1] = d1;
        placed = true;
      }
    }
    if (!placed) return false;
  }
  // Written only on success, so a failed seed leaves the result untouched.
  out.seed = seed;
  out.bucket_count = buckets;
  out.displacements = std::move(disp);
  out.slot_of_key = std::move(slot_of);
  return true;
}

}  // namespace

PerfectHash build_perfect_hash(const std::vector<std::string>& keys) {
  std::unordered_set<std::string> seen(keys.begin(), keys.end());
  if (seen.size() != keys.size()) throw std::runtime_error("duplicate asset keys");
  PerfectHash out;
  if (keys.empty()) {
    out.bucket_count = 1;
    out.displacements = {0, 0};
    return out;
  }
  uint64_t seed = 0x6e6f7276656b3031ULL;  // fixed start keeps builds reproducible
  for (int attempt = 0; attempt < 64; ++attempt, seed = mix64(seed + 1)) {
    if (try_seed(keys, seed, out)) return out;
  }
  throw std::runtime_error("could not build a perfect hash over the asset keys");
}

}  // namespace norvek::pack
