// The embedded table against the files it was made from, and the lookup rules.
#include "assets.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace tolvane {
namespace {

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as "", which
// then fails the comparison with any asset that is not empty.
std::string read_source(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(EmbeddedAssets, EveryAssetDecodesToItsSourceBytes) {
  // The count has to change whenever an asset is added or removed, along with the table of types
  // in the next test, which has a row for each of the 18.
  ASSERT_EQ(embedded_assets().size(), 18u);
  for (const auto& asset : embedded_assets()) {
    SCOPED_TRACE(asset.key);
    const auto bytes = decompress(asset);
    ASSERT_TRUE(bytes.has_value());
    // Compared inside EXPECT_TRUE, so a mismatch does not print whole fonts or scripts; the trace
    // names the asset instead.
    EXPECT_TRUE(*bytes == read_source(asset.source));
  }
}

TEST(EmbeddedAssets, ContentTypes) {
  // The types are those the lookup gives, not always the ones a name suggests: README.md comes out
  // as text/html, as an unknown extension does in the next test.
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "text/html"},
      {"/demo/chat.css", "text/css"},
      {"/demo/theme.css", "text/css"},
      {"/demo/doc.css", "text/css"},
      {"/demo/chat.js", "text/javascript"},
      {"/demo/md.js", "text/javascript"},
      {"/demo/host.js", "text/javascript"},
      {"/demo/reader-weights.json", "application/json"},
      {"/demo/fonts/AtkinsonHyperlegibleNext.ttf", "application/font-sfnt"},
      {"/demo/fonts/AtkinsonHyperlegibleNext-Italic.ttf", "application/font-sfnt"},
      {"/demo/fonts/AtkinsonHyperlegibleMono.ttf", "application/font-sfnt"},
      {"/demo/fonts/AtkinsonHyperlegibleMono-Italic.ttf", "application/font-sfnt"},
      {"/demo/fonts/OFL-AtkinsonHyperlegibleNext.txt", "text/plain"},
      {"/demo/fonts/OFL-AtkinsonHyperlegibleMono.txt", "text/plain"},
      {"/demo/fonts/README.md", "text/html"},
      {"/demo/lm/transformers.min.js", "text/javascript"},
      {"/demo/lm/ort-wasm-simd-threaded.asyncify.mjs", "text/javascript"},
      {"/demo/lm/ort-wasm-simd-threaded.asyncify.wasm", "application/wasm"},
  };
  for (const auto& [key, type] : cases) {
    SCOPED_TRACE(key);
    const auto asset = lookup_asset(key);
    ASSERT_TRUE(asset.has_value());
    EXPECT_EQ(asset->content_type, type);
  }
}

// The first rows pair content with a misleading name, and the content wins. Leading white space is
// skipped before "<html", but "<htmlish" is no such tag and falls back to its .txt name. An
// unknown extension gives text/html, while no extension at all gives application/octet-stream.
TEST(ContentType, SignatureBeforeExtension) {
  const struct {
    // A std::string rather than a pointer, because some signatures contain NUL bytes; those rows
    // also give their length, or the literal would end at the first NUL.
    std::string bytes;
    const char* name;
    const char* type;
  } cases[] = {
      {"<!DOCTYPE html><p>", "notes.txt", "text/html"},
      {"  \n<html lang=en>", "x.css", "text/html"},
      {std::string("\0asm\1\0\0\0", 8), "module.bin", "application/wasm"},
      {"\x89PNG\r\n\x1a\n....", "picture.css", "image/png"},
      {std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), "a.js", "image/webp"},
      {"%PDF-1.7", "paper", "application/pdf"},
      {"body{}", "a.css", "text/css"},
      {"x", "a.mjs", "text/javascript"},
      {"{}", "a.json", "application/json"},
      {"x", "a.svg", "image/svg+xml"},
      {"x", "a.ico", "image/vnd.microsoft.icon"},
      {"x", "a.weird", "text/html"},
      {"x", "Makefile", "application/octet-stream"},
      {"<htmlish", "a.txt", "text/plain"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(content_type_for(c.bytes, c.name), c.type);
  }
}

// Decoding comes first and repair second: "%C3" is a lone lead byte and becomes one U+FFFD, while
// the three bytes of the surrogate become three. Malformed escapes such as "%zz" stay as written,
// and raw bad bytes are repaired just like escaped ones.
TEST(PercentDecoding, RepairsWhatIsNotUtf8) {
  const std::pair<std::string, std::string> cases[] = {
      {"/a%20b", "/a b"},
      {"/%E2%9C%93", "/\xE2\x9C\x93"},
      {"/%FF", "/\xEF\xBF\xBD"},
      {"/%C3", "/\xEF\xBF\xBD"},
      {"/%ED%A0%80", "/\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate is not UTF-8
      {"/%zz%4", "/%zz%4"},
      {"/%", "/%"},
      {"/\xC0\xAF", "/\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(percent_decode_path(in), out) << in;
}

// A path that matches nothing still succeeds and gives the page's own bytes, so a lookup does not
// come back empty for these.
TEST(AssetLookup, FallbacksEndAtThePage) {
  const auto page = lookup_asset("/index.html");
  ASSERT_TRUE(page.has_value());
  for (const char* path : {"/", "", "/index", "/nothing/here", "/demo/", "/%FF%FE", "/demo/chat.js/"}) {
    SCOPED_TRACE(path);
    const auto found = lookup_asset(path);
    ASSERT_TRUE(found.has_value());
    // The one path in the list that names a real asset: the slash at its end is ignored, so the
    // script is found, not the page.
    if (std::string_view(path) == "/demo/chat.js/") {
      EXPECT_EQ(found->content_type, "text/javascript");
    } else {
      EXPECT_EQ(found->bytes, page->bytes);
    }
  }
  // "%2F" is decoded before the lookup and so works as an ordinary slash.
  EXPECT_EQ(lookup_asset("/demo%2Fmd.js")->content_type, "text/javascript");
}

// Decoded a piece at a time, as the page server sends them: the same bytes and type as
// decoding whole, with no more than asked for decoded.
TEST(DecodingAsset, PieceByPieceGivesWhatDecodingWholeGives) {
  for (const auto& entry : embedded_assets()) {
    SCOPED_TRACE(entry.key);
    const auto whole = load_asset(entry);
    const auto asset = DecodingAsset::open(entry);
    ASSERT_TRUE(whole && asset);
    EXPECT_EQ(asset->content_type(), whole->content_type);
    EXPECT_EQ(asset->size(), whole->bytes.size());
    EXPECT_LE(asset->ready().size(), std::size_t{64 * 1024}) << "only the first piece at once";
    // The loop ends by its break, after a request that reaches or passes the end. For 250,000
    // bytes the requests are 100,000, 200,000 and 300,000, and the last must leave exactly 250,000
    // ready.
    for (std::size_t asked = 100'000;; asked += 100'000) {
      ASSERT_TRUE(asset->decode_to(asked));
      EXPECT_EQ(asset->ready().size(), std::min(asked, asset->size()));
      if (asked >= asset->size()) break;
    }
    EXPECT_TRUE(asset->ready() == whole->bytes);
  }
}

// An entry that does not decode to exactly its recorded size fails, whenever that shows.
TEST(DecodingAsset, AnEntryNotOfItsRecordedSizeFails) {
  const EmbeddedAsset& page = *find_asset("/index.html");
  const std::string garbage(200, 'x');
  // Points into `garbage`, which has to outlive the entries made from it.
  const auto* junk = reinterpret_cast<const unsigned char*>(garbage.data());
  const EmbeddedAsset cases[] = {
      {page.key, page.source, page.begin, page.end, page.raw_size + 1},
      {page.key, page.source, page.begin, page.end, page.raw_size - 1},
      {page.key, page.source, page.begin, page.end - 8, page.raw_size},
      {page.key, page.source, junk, junk + garbage.size(), page.raw_size},
  };
  for (const EmbeddedAsset& entry : cases) {
    // The cases share one key, so the trace tells them apart by recorded size and data length.
    SCOPED_TRACE(std::to_string(entry.raw_size) + " bytes from " + std::to_string(entry.end - entry.begin));
    const auto asset = DecodingAsset::open(entry);
    // Either step may report the failure: open can refuse the entry at once, or the mismatch may
    // show only when everything is decoded.
    EXPECT_TRUE(!asset || !asset->decode_to(entry.raw_size));
  }
}

}  // namespace
}  // namespace tolvane
