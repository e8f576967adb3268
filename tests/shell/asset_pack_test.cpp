// The packer's output decodes back to the folder it packed, and the hash places every key.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "fixture_tables.hpp"
#include "packer.hpp"
#include "perfect_hash.hpp"
#include "shell/asset_hash.hpp"
#include "shell/asset_table.hpp"

namespace fs = std::filesystem;

namespace {

// Binary mode stops line ending translation on Windows, which would make the byte comparison fail.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Checks both directions: each file on disk is found and decodes to its own bytes, and the equal
// counts show that the table holds nothing more.
TEST(AssetPack, EveryFixtureFileDecodesByteIdentical) {
  const norvek::AssetTable table(norvek_fixture_table());
  size_t files = 0;
  for (const auto& e : fs::recursive_directory_iterator(NORVEK_FIXTURE_DIR)) {
    if (!e.is_regular_file()) continue;
    ++files;
    // The generic form uses forward slashes on any platform. Since C++20 it returns a u8string, so
    // it is copied by iterators into a plain string for the key.
    const auto rel = fs::relative(e.path(), NORVEK_FIXTURE_DIR).generic_u8string();
    const std::string key = "/" + std::string(rel.begin(), rel.end());
    const auto* entry = table.find(key);
    ASSERT_NE(entry, nullptr) << key;
    const auto decoded = table.decode(*entry);
    ASSERT_TRUE(decoded.has_value()) << key;
    EXPECT_EQ(*decoded, read_file(e.path())) << key;
  }
  EXPECT_EQ(files, table.size());
}

TEST(AssetPack, AbsentKeysAreNotFound) {
  const norvek::AssetTable table(norvek_fixture_table());
  // Near misses of a real key: no leading slash, cut short, a trailing space, another case. A hash
  // can map unknown text to a used slot, so lookup has to compare the key itself.
  for (const char* key : {"", "/", "index.html", "/index.htm", "/index.html ", "/Index.html"}) {
    EXPECT_EQ(table.find(key), nullptr) << key;
  }
}

TEST(PerfectHash, PlacesManyKeysInDistinctSlots) {
  // A fixed seed gives the same keys on each run, so a failure can be repeated.
  std::mt19937 rng(42);
  std::set<std::string> unique;
  while (unique.size() < 5000) {
    std::string k = "/code/modules/";
    for (int i = 0; i < 12; ++i) k += static_cast<char>('a' + rng() % 26);
    unique.insert(k + ".js");
  }
  // Taken from a set, so the keys are sorted and free of duplicates, which the builder requires.
  const std::vector<std::string> keys(unique.begin(), unique.end());
  const auto ph = norvek::pack::build_perfect_hash(keys);
  std::set<uint32_t> slots;
  for (size_t i = 0; i < keys.size(); ++i) {
    // Recomputes the slot with the shell's own hash functions and compares it with the packer's
    // choice; if the two differed, packed files could not be found. Displacements lie in pairs, so
    // bucket 3 uses entries 6 and 7.
    const uint64_t h = norvek::asset_key_hash(keys[i], ph.seed);
    const uint32_t b = norvek::asset_bucket(h, ph.bucket_count);
    const uint32_t s = norvek::asset_slot(h, ph.displacements[2 * b], ph.displacements[2 * b + 1],
                                          static_cast<uint32_t>(keys.size()));
    EXPECT_EQ(s, ph.slot_of_key[i]);
    slots.insert(s);
  }
  // As many distinct slots as keys, so no two keys share one.
  EXPECT_EQ(slots.size(), keys.size());
}

TEST(PerfectHash, RejectsDuplicateKeys) {
  // Equal keys hash alike under any seed and no displacement can part them, so the builder must
  // throw.
  EXPECT_THROW(norvek::pack::build_perfect_hash({"/a", "/b", "/a"}), std::runtime_error);
}

TEST(AssetPack, KeyLiteralsKeepEveryByte) {
  // Octal escapes end after three digits, so the b after \042 stays a letter; a hex escape would
  // take it as another digit. Escaping the question mark keeps trigraphs from forming.
  EXPECT_EQ(norvek::pack::c_string_literal("/a\"b\\c?"), "\"/a\\042b\\134c\\077\"");
  EXPECT_EQ(norvek::pack::c_string_literal("\xc3\xb1"), "\"\\303\\261\"");
}

}  // namespace
