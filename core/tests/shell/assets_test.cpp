/*
 * Tests the embedded asset table that serves the interface. It covers lookup of a request path
 * with its fallbacks, brotli decompression with damage checks, and content types by extension. It
 * also checks the table built into the program against the files on disk, and the table's script
 * hashes. LookupTable compresses synthetic contents with the brotli encoder, so the test can tell
 * which entry answered by decompressing it and reading which path it was made for.
 */
#include "shell/logic/assets.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tessary {
namespace {

std::string brotli(std::string_view text) {
  // BrotliEncoderMaxCompressedSize bounds the output for this input. size goes in as the buffer
  // capacity and comes back as the bytes written, and the string is then cut to that length.
  // Quality 5 and the default window are used.
  std::string out(BrotliEncoderMaxCompressedSize(text.size()) + 16, '\0');
  size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                                    reinterpret_cast<const uint8_t*>(text.data()), &size,
                                    reinterpret_cast<uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

// A small table whose contents name their own path, sorted by path like the generated one.
class LookupTable {
 public:
  explicit LookupTable(std::vector<std::string> paths) : paths_(std::move(paths)) {
    // Every compressed string is built before any asset entry is made from it. size records the
    // uncompressed length, which decompress_asset must find again.
    for (const std::string& path : paths_) compressed_.push_back(brotli("content of " + path));
    for (size_t i = 0; i < paths_.size(); ++i) {
      assets_.push_back(EmbeddedAsset{.path = paths_[i],
                                      .brotli = compressed_[i],
                                      .size = ("content of " + paths_[i]).size()});
    }
  }
  AssetDescription description() const { return AssetDescription{.assets = assets_}; }

 private:
  std::vector<std::string> paths_;
  std::vector<std::string> compressed_;
  std::vector<EmbeddedAsset> assets_;
};

struct LookupCase {
  std::string_view request;
  std::string_view served;  // the path of the asset that answers
};

class AssetLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(AssetLookup, ServesExactPathThenHtmlThenFolderIndexThenStartPage) {
  // The paths are given in sorted order. "/about" and "/about.html" both exist to show which
  // fallback takes precedence.
  const LookupTable table({"/about", "/about.html", "/assets/app.js", "/guide.html",
                           "/guide/index.html", "/index.html", "/library/index.html"});
  const auto& c = GetParam();
  const EmbeddedAsset* asset = resolve_asset(table.description(), c.request);
  ASSERT_NE(asset, nullptr) << c.request;
  EXPECT_EQ(asset->path, c.served) << "request " << c.request;
  // Decompressing and matching the "content of" text proves which entry answered, beyond its path
  // field.
  auto bytes = decompress_asset(*asset);
  ASSERT_TRUE(bytes.ok()) << bytes.error();
  EXPECT_EQ(*bytes, "content of " + std::string(c.served));
}

INSTANTIATE_TEST_SUITE_P(
    Order, AssetLookup,
    ::testing::ValuesIn(std::vector<LookupCase>{
        {"/assets/app.js", "/assets/app.js"},
        {"/about", "/about"},  // the exact path wins over ".html"
        {"/guide", "/guide.html"},  // ".html" wins over "/index.html"
        {"/library", "/library/index.html"},
        {"/", "/index.html"},
        {"/reader/42", "/index.html"},
        {"/assets/APP.JS", "/index.html"},  // exact match only: no case folding
        {"/assets/app.js/", "/index.html"},
        {"", "/index.html"},
    }));

TEST(AssetLookup, TableWithoutStartPageAnswersNothingForUnknownPaths) {
  const LookupTable table({"/assets/app.js"});
  // With no "/index.html" in the table there is nothing to fall back to, so an unknown path yields
  // nullptr.
  EXPECT_EQ(resolve_asset(table.description(), "/missing"), nullptr);
}

TEST(AssetDecompression, DamagedStreamIsAnErrorNamingThePath) {
  const std::string good = brotli("hello");
  // The two-byte prefix is an incomplete stream. wrong_size is a whole stream whose declared size
  // is one less than the five bytes it decodes to. Both must give the same damaged-asset message
  // naming their own path.
  const EmbeddedAsset truncated{.path = "/x.js", .brotli = std::string_view(good).substr(0, 2),
                                .size = 5};
  const EmbeddedAsset wrong_size{.path = "/y.js", .brotli = good, .size = 4};
  for (const EmbeddedAsset& asset : {truncated, wrong_size}) {
    auto bytes = decompress_asset(asset);
    ASSERT_FALSE(bytes.ok()) << asset.path;
    EXPECT_EQ(bytes.error(), "The embedded asset " + std::string(asset.path) + " is damaged.");
  }
}

struct ContentTypeCase {
  std::string_view path;
  std::string_view type;
};

TEST(AssetContentType, ByExtensionIgnoringCase) {
  const ContentTypeCase cases[] = {
      {"/index.html", "text/html"},
      {"/assets/index-THCQo1VI.js", "text/javascript"},
      {"/assets/pdf.worker.mjs", "text/javascript"},
      {"/assets/index.css", "text/css"},
      {"/assets/Font.TTF", "font/ttf"},
      {"/assets/font.woff2", "font/woff2"},
      {"/assets/logo.png", "image/png"},
      {"/vite.svg", "image/svg+xml"},
      {"/cmaps/UniGB-UCS2-H.bcmap", "application/octet-stream"},
      {"/assets/engine.wasm", "application/wasm"},
      {"/LICENSE", "application/octet-stream"},
      {"/dotted.dir/file", "application/octet-stream"},
      {"/archive.unknownext", "application/octet-stream"},
  };
  // The extension is taken after the last dot of the final path segment, regardless of case, so
  // ".TTF" maps like ".ttf". A dot in a folder name gives no extension, and missing or unknown
  // extensions give octet-stream.
  for (const auto& c : cases) EXPECT_EQ(content_type_for_path(c.path), c.type) << c.path;
}

// The table the program was built with holds exactly the files of ui/dist (or the bare start
// page when the interface was not built), each decompressing to its file's bytes.
TEST(EmbeddedAssets, EveryFileOfTheBuiltInterfaceDecompressesToItsBytes) {
  namespace fs = std::filesystem;
  // The built-in table must be valid and hold the start page. If dist has no index.html, it must
  // hold only that one page, and the comparison with files is skipped.
  const AssetDescription& embedded = embedded_asset_description();
  ASSERT_TRUE(is_valid_asset_table(embedded.assets));
  ASSERT_NE(find_asset(embedded, kStartPagePath), nullptr);
  const fs::path dist = TESSARY_UI_DIST_DIR;
  if (!fs::exists(dist / "index.html")) {
    EXPECT_EQ(embedded.assets.size(), 1u);
    GTEST_SKIP() << "no built interface in " << dist;
  }
  size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dist)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    // The path relative to dist, with forward slashes and a leading slash, is the key the table is
    // looked up by.
    const std::string path = "/" + fs::relative(entry.path(), dist).generic_string();
    const EmbeddedAsset* asset = find_asset(embedded, path);
    ASSERT_NE(asset, nullptr) << path;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string expected{std::istreambuf_iterator<char>(in), {}};
    auto bytes = decompress_asset(*asset);
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    EXPECT_EQ(*bytes, expected) << path;
  }
  // Each file was matched to an asset above, so equal counts mean the table holds no entries
  // beyond the files.
  EXPECT_EQ(embedded.assets.size(), files);
}

// Builds a content security policy source expression: a SHA-256 digest, then base64 through
// EVP_EncodeBlock, whose return value trims the 64-byte buffer. A 32-byte digest encodes to 44
// characters. With the 8-character "'sha256-" prefix and the closing quote, that makes the 53
// checked below.
std::string sha256_source_expression(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  std::string base64(64, '\0');
  base64.resize(static_cast<size_t>(EVP_EncodeBlock(
      reinterpret_cast<unsigned char*>(base64.data()), digest, static_cast<int>(length))));
  return "'sha256-" + base64 + "'";
}

TEST(EmbeddedAssets, ScriptHashesAreTheDigestsOfTheScriptsInPathOrder) {
  const AssetDescription& embedded = embedded_asset_description();
  std::vector<std::string> expected;
  for (const EmbeddedAsset& asset : embedded.assets) {
    // Only .js and .mjs assets count as scripts, taken in table order, so the expected hashes
    // follow path order.
    if (!asset.path.ends_with(".js") && !asset.path.ends_with(".mjs")) continue;
    auto bytes = decompress_asset(asset);
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    expected.push_back(sha256_source_expression(*bytes));
  }
  const std::vector<std::string> actual(embedded.script_hashes.begin(),
                                        embedded.script_hashes.end());
  // The table's script_hashes must be exactly these digests, in the same order and with none
  // missing or extra.
  EXPECT_EQ(actual, expected);
  for (const std::string& hash : actual) EXPECT_EQ(hash.size(), 53u) << hash;
}

}  // namespace
}  // namespace tessary
