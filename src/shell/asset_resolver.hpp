// Maps a request path of the local origin to an entry of the asset table.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "shell/asset_table.hpp"

namespace norvek {

struct AssetResponse {
  std::string body;
  std::string content_type;
  std::string served_key;  // the table key actually served, e.g. "/norvek.html"
};

struct AssetError {
  std::string message;  // "asset not found: <path>"
};

// Finds the entry for a request path (query and fragment ignored), falling back to
// "<path>.html", "<path>/index.html" and last "/index.html". nullptr only when even the
// sign-in page is missing.
const AssetEntry* resolve_asset(const AssetTable& table, std::string_view request_path);

// Resolves, decodes and types a request.
std::variant<AssetResponse, AssetError> serve_asset(const AssetTable& table,
                                                    std::string_view request_path);

}  // namespace norvek
