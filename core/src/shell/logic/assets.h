// The embedded interface: every file of the built interface, compressed with Brotli
// (RFC 7932) at build time and compiled into the program's read-only data. Nothing is read
// from disk at run time. The table is sorted by URL path, so a path is found by exact match
// with a binary search.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tessary {

struct EmbeddedAsset {
  std::string_view path;    // the URL path it is served under, "/index.html"
  std::string_view brotli;  // one Brotli stream
  size_t size = 0;          // bytes once decompressed
};

// What the program hands the context builder: the table, and the Content-Security-Policy
// source expression ("'sha256-<Base64>'") of each script asset, in the order of their paths.
// Pages carry no hashes of their own.
struct AssetDescription {
  std::span<const EmbeddedAsset> assets;
  std::span<const std::string_view> script_hashes;
};

inline constexpr std::string_view kStartPagePath = "/index.html";

// The asset stored under exactly this path, or null.
const EmbeddedAsset* find_asset(const AssetDescription& description, std::string_view path);

// The asset that answers a request for `path`: the path itself, then the path with ".html"
// appended, then with "/index.html" appended, and finally the start page (so the interface's
// own routes load it). Null only when the table has no start page.
const EmbeddedAsset* resolve_asset(const AssetDescription& description, std::string_view path);

// The Content-Type of a served file, by its extension (case-insensitive);
// "application/octet-stream" for any extension not listed.
std::string_view content_type_for_path(std::string_view path);

// The asset's bytes, decompressed and checked against the recorded size.
Result<std::string> decompress_asset(const EmbeddedAsset& asset);

// Whether a table is sorted by path with every path once (what find_asset relies on).
bool is_valid_asset_table(std::span<const EmbeddedAsset> assets);

// The assets the program was built with (generated at build time from ui/dist).
const AssetDescription& embedded_asset_description();

}  // namespace tessary
