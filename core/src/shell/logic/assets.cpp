/*
 * Looks up, types and unpacks the embedded interface files. find_asset binary-searches the
 * path-sorted table, and resolve_asset layers request fallbacks on top of it; is_valid_asset_table
 * checks the ordering find_asset needs. content_type_for_path maps a lower-cased extension through
 * a second sorted table checked at compile time, and decompress_asset expands one Brotli stream
 * into a buffer of the recorded size.
 */
#include "shell/logic/assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "shell/logic/shell_error.h"

namespace tessary {

namespace {

// One row of the extension table; rows are compared by extension only.
struct ContentTypeEntry {
  std::string_view extension;  // lower case, without the dot
  std::string_view type;
};

// Sorted by extension. Module scripts must carry a JavaScript type or WebKit refuses them.
constexpr std::array kContentTypes = {
    ContentTypeEntry{"bcmap", "application/octet-stream"},
    ContentTypeEntry{"css", "text/css"},
    ContentTypeEntry{"gif", "image/gif"},
    ContentTypeEntry{"htm", "text/html"},
    ContentTypeEntry{"html", "text/html"},
    ContentTypeEntry{"ico", "image/x-icon"},
    ContentTypeEntry{"jpeg", "image/jpeg"},
    ContentTypeEntry{"jpg", "image/jpeg"},
    ContentTypeEntry{"js", "text/javascript"},
    ContentTypeEntry{"json", "application/json"},
    ContentTypeEntry{"map", "application/json"},
    ContentTypeEntry{"mjs", "text/javascript"},
    ContentTypeEntry{"otf", "font/otf"},
    ContentTypeEntry{"pfb", "application/octet-stream"},
    ContentTypeEntry{"png", "image/png"},
    ContentTypeEntry{"svg", "image/svg+xml"},
    ContentTypeEntry{"ttf", "font/ttf"},
    ContentTypeEntry{"txt", "text/plain"},
    ContentTypeEntry{"wasm", "application/wasm"},
    ContentTypeEntry{"webp", "image/webp"},
    ContentTypeEntry{"woff", "font/woff"},
    ContentTypeEntry{"woff2", "font/woff2"},
};

// Strictly increasing, so no extension appears twice and lower_bound in content_type_for_path
// stays correct; the static_assert below fails the build otherwise.
constexpr bool content_types_sorted() {
  for (size_t i = 1; i < kContentTypes.size(); ++i) {
    if (!(kContentTypes[i - 1].extension < kContentTypes[i].extension)) return false;
  }
  return true;
}
static_assert(content_types_sorted());

}  // namespace

const EmbeddedAsset* find_asset(const AssetDescription& description, std::string_view path) {
  const auto assets = description.assets;
  // lower_bound finds the first path not less than the key; the equality check then turns a near
  // miss into null.
  const auto it = std::lower_bound(
      assets.begin(), assets.end(), path,
      [](const EmbeddedAsset& asset, std::string_view key) { return asset.path < key; });
  if (it == assets.end() || it->path != path) return nullptr;
  return &*it;
}

const EmbeddedAsset* resolve_asset(const AssetDescription& description, std::string_view path) {
  if (const EmbeddedAsset* exact = find_asset(description, path)) return exact;
  // For "/reader" the candidates are "/reader", "/reader.html", "/reader/index.html", then
  // "/index.html".
  std::string candidate(path);
  candidate.append(".html");
  if (const EmbeddedAsset* page = find_asset(description, candidate)) return page;
  candidate.assign(path);
  candidate.append("/index.html");
  if (const EmbeddedAsset* folder = find_asset(description, candidate)) return folder;
  // Any unknown path falls back to the start page, so a request for a missing file is served the
  // start page.
  return find_asset(description, kStartPagePath);
}

std::string_view content_type_for_path(std::string_view path) {
  constexpr std::string_view kDefault = "application/octet-stream";
  // Only a dot after the last slash marks an extension: "/a.b/c" has none, and "/x.tar.gz" gives
  // "gz".
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return kDefault;
  }
  // Lower-cased so "PNG" matches "png"; a trailing dot gives an empty extension, which no row has.
  std::string extension(path.substr(dot + 1));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const auto it = std::lower_bound(
      kContentTypes.begin(), kContentTypes.end(), extension,
      [](const ContentTypeEntry& entry, const std::string& key) { return entry.extension < key; });
  if (it == kContentTypes.end() || it->extension != extension) return kDefault;
  return it->type;
}

Result<std::string> decompress_asset(const EmbeddedAsset& asset) {
  std::string out(asset.size, '\0');
  // decoded_size is in and out: the buffer's capacity going in, the bytes written coming out.
  size_t decoded_size = out.size();
  const BrotliDecoderResult result = BrotliDecoderDecompress(
      asset.brotli.size(), reinterpret_cast<const uint8_t*>(asset.brotli.data()), &decoded_size,
      reinterpret_cast<uint8_t*>(out.data()));
  // A decoder failure and a length other than asset.size are both reported as a damaged asset.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != asset.size) {
    return Error{shell_message(ShellError::AssetDamaged, {asset.path})};
  }
  return out;
}

bool is_valid_asset_table(std::span<const EmbeddedAsset> assets) {
  for (size_t i = 1; i < assets.size(); ++i) {
    // Strictly increasing, so a duplicate path also fails; an empty or one-entry table passes.
    if (!(assets[i - 1].path < assets[i].path)) return false;
  }
  return true;
}

}  // namespace tessary
