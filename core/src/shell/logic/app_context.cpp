/*
 * Checks and assembles the build-time configuration and draws the window icon.
 * parse_semantic_version reads three dot-separated decimal numbers strictly.
 * build_generated_context runs it on kAppVersion, then checks the asset table's order, the start
 * page and the form of each script hash before copying the assets in and deriving the
 * Content-Security-Policy from the hashes. window_icon_rgba computes each pixel on its own from
 * fixed shapes.
 */
#include "shell/logic/app_context.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/config_dir.h"
#include "shell/logic/csp.h"
#include "shell/logic/shell_error.h"

namespace tessary {

namespace {

// "'sha256-" + 44 Base64 characters + "'".
constexpr size_t kScriptHashLength = 53;

// A shape check only: length 53, the prefix, and a padding '=' before the closing quote; the
// Base64 characters themselves are not inspected.
bool is_script_hash(std::string_view hash) {
  return hash.size() == kScriptHashLength && hash.starts_with("'sha256-") &&
         hash.ends_with("='");
}

Error invalid_version(std::string_view text) {
  return Error{shell_message(ShellError::InvalidVersion, {text})};
}

}  // namespace

Result<SemanticVersion> parse_semantic_version(std::string_view text) {
  uint64_t parts[3] = {};
  std::string_view rest = text;
  // Each round reads one number; for "1.4.0" the rounds consume "1.", "4." and "0".
  for (int i = 0; i < 3; ++i) {
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), parts[i]);
    const size_t digits = static_cast<size_t>(end - rest.data());
    // No digits, a value beyond uint64_t, or a leading zero such as "01" fails; a lone "0" is
    // allowed.
    if (error != std::errc() || digits == 0 || (digits > 1 && rest.front() == '0')) {
      return invalid_version(text);
    }
    rest.remove_prefix(digits);
    if (i < 2) {
      if (rest.empty() || rest.front() != '.') return invalid_version(text);
      rest.remove_prefix(1);
    }
  }
  // Anything after the patch number, as in "1.4.0-rc", is rejected.
  if (!rest.empty()) return invalid_version(text);
  return SemanticVersion{.major = parts[0], .minor = parts[1], .patch = parts[2]};
}

Result<AppContext> build_generated_context(AssetDescription assets) {
  auto version = parse_semantic_version(kAppVersion);
  if (!version) return std::move(version).take_error();
  if (!is_valid_asset_table(assets.assets)) {
    return Error{shell_message(ShellError::AssetsUnsorted)};
  }
  if (find_asset(assets, kStartPagePath) == nullptr) {
    return Error{shell_message(ShellError::NoStartPage)};
  }
  for (std::string_view hash : assets.script_hashes) {
    if (!is_script_hash(hash)) return Error{shell_message(ShellError::MalformedScriptHash, {hash})};
  }
  AppContext context;
  context.identifier = kAppIdentifier;
  context.version = *version;
  // AssetDescription holds spans, so this copies views of the embedded data.
  context.assets = assets;
  context.content_security_policy = content_security_policy(assets.script_hashes);
  return context;
}

std::array<uint8_t, kWindowIconSize * kWindowIconSize * 4> window_icon_rgba() {
  // An open book on the application's dark tile: the source page light, its translation in
  // the accent blue, each with a few lines of text.
  std::array<uint8_t, kWindowIconSize * kWindowIconSize * 4> pixels{};
  constexpr Rgba kTile{.red = 44, .green = 44, .blue = 46, .alpha = 255};
  constexpr Rgba kSource{.red = 242, .green = 242, .blue = 247, .alpha = 255};
  constexpr Rgba kTranslation{.red = 10, .green = 132, .blue = 255, .alpha = 255};
  constexpr Rgba kInk{.red = 99, .green = 99, .blue = 102, .alpha = 255};
  constexpr double kRadius = 7.0;
  for (int y = 0; y < kWindowIconSize; ++y) {
    for (int x = 0; x < kWindowIconSize; ++x) {
      // Rounded corners: distance from the nearest corner centre.
      const double cx = std::clamp(x + 0.5, kRadius, kWindowIconSize - kRadius);
      const double cy = std::clamp(y + 0.5, kRadius, kWindowIconSize - kRadius);
      const bool inside = std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= kRadius;
      Rgba colour{.alpha = 0};
      if (inside) colour = kTile;
      // Later assignments overwrite earlier ones: tile, then pages over columns 5–14 and 17–26 of
      // rows 7–24, then text on rows 10, 13, 16 and 19.
      const bool page_row = y >= 7 && y <= 24;
      if (page_row && x >= 5 && x <= 14) colour = kSource;
      if (page_row && x >= 17 && x <= 26) colour = kTranslation;
      const bool text_row = page_row && y >= 10 && y <= 21 && (y - 10) % 3 == 0;
      if (text_row && ((x >= 7 && x <= 12) || (x >= 19 && x <= 24))) {
        colour = x <= 14 ? kInk : kSource;
      }
      // Row-major from the top: pixel (x, y) starts at byte (y * 32 + x) * 4.
      uint8_t* p = &pixels[static_cast<size_t>((y * kWindowIconSize + x) * 4)];
      p[0] = colour.red;
      p[1] = colour.green;
      p[2] = colour.blue;
      p[3] = colour.alpha;
    }
  }
  return pixels;
}

}  // namespace tessary
