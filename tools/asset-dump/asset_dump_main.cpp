// norvek-asset-dump: every entry of the asset table, decoded, each as "== <path>\n<bytes>\n".
// Status 1 when an entry does not decode.
#include <cstdio>
#include <iostream>
#include <string>

#include "shell/asset_table.hpp"

int main() {
  const norvek::AssetTable table(norvek_pages_table());
  int status = 0;
  for (uint32_t i = 0; i < table.size(); ++i) {
    const auto& entry = table.at(i);
    const std::string key(entry.key, entry.key_length);
    auto body = table.decode(entry);
    if (!body) {
      std::cerr << "norvek-asset-dump: " << key << " does not decode\n";
      status = 1;
      continue;
    }
    std::cout << "== " << key << '\n' << *body << '\n';
  }
  std::cout.flush();
  return std::cout ? status : 1;
}
