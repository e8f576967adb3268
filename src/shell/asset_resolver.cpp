#include "shell/asset_resolver.hpp"

#include "common/encoding.hpp"
#include "shell/content_type.hpp"

namespace norvek {
namespace {

// No table key is this long; longer requests go straight to the sign-in page.
constexpr size_t kMaxPath = 4096;
constexpr std::string_view kStartPage = "/index.html";

std::string_view strip_query(std::string_view path) {
  const size_t cut = path.find_first_of("?#");
  return cut == std::string_view::npos ? path : path.substr(0, cut);
}

}  // namespace

const AssetEntry* resolve_asset(const AssetTable& table, std::string_view request_path) {
  std::string_view raw = strip_query(request_path);
  if (raw.size() <= kMaxPath) {
    if (!raw.empty() && raw.back() == '/') raw.remove_suffix(1);
    // A malformed escape stays as written: it names no entry and falls through to the start page.
    std::string path = encoding::percent_decode_lenient(raw);
    if (!path.empty() && path.front() == '/') path.erase(0, 1);
    if (!path.empty()) {
      const std::string key = "/" + path;
      if (const AssetEntry* e = table.find(key)) return e;
      if (const AssetEntry* e = table.find(key + ".html")) return e;
      if (const AssetEntry* e = table.find(key + "/index.html")) return e;
    }
  }
  return table.find(kStartPage);
}

std::variant<AssetResponse, AssetError> serve_asset(const AssetTable& table,
                                                    std::string_view request_path) {
  const AssetEntry* entry = resolve_asset(table, request_path);
  if (entry == nullptr) {
    return AssetError{"asset not found: " + std::string(strip_query(request_path))};
  }
  auto body = table.decode(*entry);
  if (!body) {
    return AssetError{"asset damaged: " + std::string(entry->key, entry->key_length)};
  }
  AssetResponse response;
  response.served_key.assign(entry->key, entry->key_length);
  response.content_type = std::string(content_type_of(response.served_key, *body));
  response.body = std::move(*body);
  return response;
}

}  // namespace norvek
