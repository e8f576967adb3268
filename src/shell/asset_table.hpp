// The compiled-in asset table: read-only data emitted by tools/asset-pack.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace norvek {

struct AssetEntry {
  const char* key;  // URL path, UTF-8, begins with "/"
  uint32_t key_length;
  uint32_t compressed_size;
  uint64_t offset;  // of the Brotli stream in the blob
  uint64_t size;    // decoded size
};

struct AssetTableData {
  uint64_t seed;
  const uint32_t* displacements;  // bucket_count pairs (d0, d1)
  uint32_t bucket_count;
  const AssetEntry* entries;  // in slot order
  uint32_t entry_count;
  const unsigned char* blob;
};

class AssetTable {
 public:
  explicit AssetTable(const AssetTableData& data) noexcept : data_(data) {}

  const AssetEntry* find(std::string_view key) const noexcept;
  // Decodes one entry; nullopt when the stream is damaged.
  std::optional<std::string> decode(const AssetEntry& entry) const;

  uint32_t size() const noexcept { return data_.entry_count; }
  const AssetEntry& at(uint32_t i) const noexcept { return data_.entries[i]; }

 private:
  const AssetTableData& data_;
};

}  // namespace norvek

// The table of the pages folder, generated at build time.
const norvek::AssetTableData& norvek_pages_table();
