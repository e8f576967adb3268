// Request paths of the local origin → the entry served and its content type.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "fixture_tables.hpp"
#include "shell/asset_resolver.hpp"
#include "shell/content_type.hpp"

namespace {

using norvek::AssetError;
using norvek::AssetResponse;
using norvek::AssetTable;

// The path is the raw request; served is the table key expected to answer it, which differs from
// the path for folders, missing extensions and the fallback to the start page.
struct Case {
  std::string path;
  std::string served;
  std::string type;
};

// GoogleTest finds this by argument-dependent lookup and uses it to describe a failing case. The
// cut at 60 keeps the case with a path of 10240 letters from flooding the output.
void PrintTo(const Case& c, std::ostream* os) { *os << c.path.substr(0, 60); }

// The position of a row is also its test name, so a row inserted in the middle renumbers those
// after it. Appending at the end keeps existing names stable.
const Case kCases[] = {
    {"/", "/index.html", "text/html"},
    {"", "/index.html", "text/html"},
    {"/index.html?v=20260819-1", "/index.html", "text/html"},
    // Served entry decides the type: "/norvek" serves norvek.html, which is HTML.
    {"/norvek", "/norvek.html", "text/html"},
    {"/norvek/", "/norvek.html", "text/html"},
    {"/norvek?v=2#x", "/norvek.html", "text/html"},
    {"/js/App.js", "/js/App.js", "text/javascript"},
    {"/js/App.js?v=20260909-config", "/js/App.js", "text/javascript"},
    {"/js/App.js#top", "/js/App.js", "text/javascript"},
    {"/js/estilo.css", "/js/estilo.css", "text/css"},
    {"/datos.json", "/datos.json", "application/json"},
    {"/docs", "/docs/index.html", "text/html"},
    {"/docs/", "/docs/index.html", "text/html"},
    // A missing script gets the sign-in page, typed by what is served.
    {"/js/NoExiste.js", "/index.html", "text/html"},
    {"/JS/App.js", "/index.html", "text/html"},
    // Percent-encoded and raw non-ASCII paths find the plain entry.
    {"/%C3%B1and%C3%BA/p%C3%A1gina.html", "/ñandú/página.html", "text/html"},
    {"/ñandú/página", "/ñandú/página.html", "text/html"},
    {"/%c3%b1and%c3%ba/p%c3%a1gina.html", "/ñandú/página.html", "text/html"},
    // Hostile paths cannot leave the table.
    {"/../../etc/passwd", "/index.html", "text/html"},
    {"/js/%2e%2e/App.js", "/index.html", "text/html"},
    {"/index.html%00.js", "/index.html", "text/html"},
    {"/%FF%FE%00", "/index.html", "text/html"},
    {"/%", "/index.html", "text/html"},
    {"/%zz", "/index.html", "text/html"},
    {"/" + std::string(10240, 'a'), "/index.html", "text/html"},
    // Signatures first, then the extension.
    {"/noti.mp3", "/noti.mp3", "audio/mpeg"},
    {"/frame.mp3", "/frame.mp3", "audio/mpeg"},
    {"/img/logo.png", "/img/logo.png", "image/png"},
    {"/img/foto.jpg", "/img/foto.jpg", "image/jpeg"},
    {"/img/anim.gif", "/img/anim.gif", "image/gif"},
    {"/img/foto.webp", "/img/foto.webp", "image/webp"},
    {"/img/mapa.bmp", "/img/mapa.bmp", "image/bmp"},
    {"/img/icono.ico", "/img/icono.ico", "image/vnd.microsoft.icon"},
    {"/fonts/a.woff", "/fonts/a.woff", "font/woff"},
    {"/fonts/a.woff2", "/fonts/a.woff2", "font/woff2"},
    {"/fonts/a.ttf", "/fonts/a.ttf", "font/ttf"},
    {"/fonts/a.otf", "/fonts/a.otf", "font/otf"},
    {"/paquete.zip", "/paquete.zip", "application/zip"},
    {"/ticket.pdf", "/ticket.pdf", "application/pdf"},
    {"/BM.txt", "/BM.txt", "text/plain"},
    {"/LICENSE", "/LICENSE", "application/octet-stream"},
};

class Resolution : public ::testing::TestWithParam<Case> {};

// Runs one request through serve_asset and checks three things about the answer: which entry was
// chosen, how it is typed, and that its body is that entry's decoded content.
TEST_P(Resolution, ServesEntryWithType) {
  const AssetTable table(norvek_fixture_table());
  const Case& c = GetParam();
  auto result = norvek::serve_asset(table, c.path);
  // The streamed message is evaluated only when the assertion fails, so std::get for AssetError
  // does not throw on a successful answer. ASSERT also leaves the test before the next std::get
  // could throw.
  ASSERT_TRUE(std::holds_alternative<AssetResponse>(result))
      << std::get<AssetError>(result).message;
  const auto& r = std::get<AssetResponse>(result);
  EXPECT_EQ(r.served_key, c.served);
  EXPECT_EQ(r.content_type, c.type);
  // The expected key is looked up directly, without serve_asset, so a typo in a row's served
  // column shows up as a missing entry.
  const auto* entry = table.find(c.served);
  ASSERT_NE(entry, nullptr);
  // Both sides come from the same table, so this proves that the body belongs to the right entry,
  // not that decoding is right. The literal text in QueryDoesNotChangeBytes pins the decoded bytes
  // of one script.
  EXPECT_EQ(r.body, *table.decode(*entry));
}

INSTANTIATE_TEST_SUITE_P(Paths, Resolution, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           // Test names may hold letters, digits and underscores, which rules out
                           // the paths themselves. The first row, "/", becomes case0.
                           return "case" + std::to_string(info.index);
                         });

// This plain test belongs to the suite Resolution, while the parameterised ones run under
// Paths/Resolution, so the two can share a name despite different fixtures.
TEST(Resolution, QueryDoesNotChangeBytes) {
  const AssetTable table(norvek_fixture_table());
  // An error answer makes std::get throw, which GoogleTest reports as a failure of this test.
  const auto plain = std::get<AssetResponse>(norvek::serve_asset(table, "/js/App.js"));
  const auto query = std::get<AssetResponse>(norvek::serve_asset(table, "/js/App.js?v=1&x=2"));
  EXPECT_EQ(plain.body, query.body);
  EXPECT_EQ(plain.body, "export const app = \"venta\";\n");
}

// With no start page to fall back on, the missing script becomes an error. Its message names the
// path after the query is cut: "/js/App.js?v=3" is reported as "/js/App.js".
TEST(Resolution, MissingStartPageIsAnError) {
  const AssetTable table(norvek_fixture_no_index_table());
  auto result = norvek::serve_asset(table, "/js/App.js?v=3");
  ASSERT_TRUE(std::holds_alternative<AssetError>(result));
  EXPECT_EQ(std::get<AssetError>(result).message, "asset not found: /js/App.js");
  // The same table still answers this path, so the absent start page does not make the whole table
  // unusable.
  EXPECT_TRUE(std::holds_alternative<AssetResponse>(norvek::serve_asset(table, "/otra")));
}

// The body passed in is plain text with no file signature, so the extension decides. A dot in a
// folder name does not count, as "/dir.v2/noext" shows, and "/A.JS" shows that case is ignored.
TEST(ContentType, ExtensionTable) {
  const std::pair<const char*, const char*> rows[] = {
      {"/a.mjs", "text/javascript"},
      {"/a.less", "text/css"},
      {"/a.sass", "text/css"},
      {"/a.styl", "text/css"},
      {"/a.jsonld", "application/ld+json"},
      {"/a.csv", "text/csv"},
      {"/a.mp4", "video/mp4"},
      {"/a.rtf", "application/rtf"},
      {"/a.svg", "image/svg+xml"},
      {"/a.bin", "application/octet-stream"},
      {"/a.md", "text/html"},
      {"/a.map", "text/html"},
      {"/noext", "application/octet-stream"},
      {"/dir.v2/noext", "application/octet-stream"},
      {"/A.JS", "text/javascript"},
  };
  for (const auto& [path, type] : rows) {
    EXPECT_EQ(norvek::content_type_of(path, "plain text"), type) << path;
  }
}

}  // namespace
