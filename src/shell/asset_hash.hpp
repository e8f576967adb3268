// Hashing shared by the asset packer and the lookup, so both place keys identically.
#pragma once

#include <cstdint>
#include <string_view>

namespace norvek {

inline constexpr uint64_t mix64(uint64_t x) noexcept {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}

inline uint64_t asset_key_hash(std::string_view key, uint64_t seed) noexcept {
  uint64_t h = 0xcbf29ce484222325ULL ^ seed;
  for (unsigned char c : key) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  return mix64(h);
}

// Hash-and-displace: the high bits pick a bucket, the bucket's displacement pair (d0, d1)
// moves its keys to free slots.
inline uint32_t asset_bucket(uint64_t h, uint32_t bucket_count) noexcept {
  return static_cast<uint32_t>((h >> 32) % bucket_count);
}

inline uint32_t asset_slot(uint64_t h, uint32_t d0, uint32_t d1, uint32_t slots) noexcept {
  const uint64_t f1 = static_cast<uint32_t>(h);
  const uint64_t f2 = static_cast<uint32_t>(mix64(h ^ 0x9e3779b97f4a7c15ULL)) | 1u;
  return static_cast<uint32_t>((f1 + d0 * f2 + d1) % slots);
}

}  // namespace norvek
