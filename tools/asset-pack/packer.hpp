// Packs a folder into one blob of Brotli streams plus the C++ index that describes it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace norvek::pack {

struct PackedFile {
  std::string key;  // "/" + path relative to the folder, "/" separated
  std::string compressed;
  uint64_t size = 0;
};

// Reads and compresses every regular file below `folder` (sorted by key).
std::vector<PackedFile> pack_folder(const std::filesystem::path& folder, int quality);

// C string literal holding exactly `bytes` (octal escapes for anything but plain ASCII).
std::string c_string_literal(const std::string& bytes);

struct PackOutputs {
  std::string blob;
  std::string index_cpp;
  std::string blob_asm;
};

PackOutputs render_outputs(std::vector<PackedFile> files, const std::string& symbol,
                           const std::filesystem::path& blob_path);

}  // namespace norvek::pack
