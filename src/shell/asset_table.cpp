#include "shell/asset_table.hpp"

#include <brotli/decode.h>

#include <cstring>

#include "shell/asset_hash.hpp"

namespace norvek {

const AssetEntry* AssetTable::find(std::string_view key) const noexcept {
  if (data_.entry_count == 0) return nullptr;
  const uint64_t h = asset_key_hash(key, data_.seed);
  const uint32_t b = asset_bucket(h, data_.bucket_count);
  const uint32_t slot =
      asset_slot(h, data_.displacements[2 * b], data_.displacements[2 * b + 1], data_.entry_count);
  const AssetEntry& e = data_.entries[slot];
  if (e.key_length != key.size() || std::memcmp(e.key, key.data(), key.size()) != 0) {
    return nullptr;
  }
  return &e;
}

std::optional<std::string> AssetTable::decode(const AssetEntry& entry) const {
  std::string out(entry.size, '\0');
  size_t decoded = entry.size;
  const auto result = BrotliDecoderDecompress(entry.compressed_size, data_.blob + entry.offset,
                                              &decoded, reinterpret_cast<uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != entry.size) return std::nullopt;
  return out;
}

}  // namespace norvek
