// Builds the hash-and-displace table over the asset keys.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace norvek::pack {

struct PerfectHash {
  uint64_t seed = 0;
  uint32_t bucket_count = 0;
  std::vector<uint32_t> displacements;  // (d0, d1) per bucket
  std::vector<uint32_t> slot_of_key;    // index of each input key's slot
};

// Throws std::runtime_error when no table could be found (duplicate keys, in practice).
PerfectHash build_perfect_hash(const std::vector<std::string>& keys);

}  // namespace norvek::pack
