// Lookup cost per hit and decoding throughput of the real asset table.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "shell/allocator_tuning.hpp"
#include "shell/asset_resolver.hpp"
#include "shell/asset_table.hpp"

namespace {

// Both statics are initialised in this order on the first call, so the allocator is tuned before
// the table is built; swapping them would build the table untuned.
const norvek::AssetTable& table() {
  // Same allocator set-up as the shell.
  static const bool tuned = (norvek::tune_allocator_for_assets(), true);
  static const norvek::AssetTable t(norvek_pages_table());
  (void)tuned;
  return t;
}

std::vector<std::string> all_keys() {
  std::vector<std::string> keys;
  for (uint32_t i = 0; i < table().size(); ++i) {
    keys.emplace_back(table().at(i).key, table().at(i).key_length);
  }
  return keys;
}

void BM_LookupHit(benchmark::State& state) {
  // The keys are copied before the timed loop, so their allocations stay out of the lookup figure.
  const auto keys = all_keys();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(table().find(keys[i]));
    if (++i == keys.size()) i = 0;
  }
}
BENCHMARK(BM_LookupHit);

void BM_ResolveRequestPath(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(norvek::resolve_asset(table(), "/js/App.js?v=20260909-config"));
  }
}
BENCHMARK(BM_ResolveRequestPath);

// The largest script of the table: the worst case a page load decodes.
void BM_DecodeLargestScript(benchmark::State& state) {
  const norvek::AssetEntry* largest = nullptr;
  for (uint32_t i = 0; i < table().size(); ++i) {
    const auto& e = table().at(i);
    const std::string key(e.key, e.key_length);
    // The length test must come first: for a key under 3 characters size() - 3 wraps around and
    // compare would throw. Among scripts of equal size the first one found stays.
    if (key.size() > 3 && key.compare(key.size() - 3, 3, ".js") == 0 &&
        (!largest || e.size > largest->size)) {
      largest = &e;
    }
  }
  if (!largest) {
    state.SkipWithError("no script in the table");
    return;
  }
  state.SetLabel(std::string(largest->key, largest->key_length));
  for (auto _ : state) benchmark::DoNotOptimize(table().decode(*largest));
  // Counts the entry's size field once per iteration, so 10 iterations over an entry of size 2000
  // report 20000 bytes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * largest->size));
}
BENCHMARK(BM_DecodeLargestScript);

}  // namespace
