// The application's one configuration, fixed when the program is built: its identity, its
// window, the embedded interface and the policy the interface is served under. Nothing of it
// is read from a file at run time.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.h"
#include "shell/logic/assets.h"

namespace tessary {

inline constexpr std::string_view kProductName = "tessary";
inline constexpr std::string_view kAppVersion = "1.4.0";
inline constexpr std::string_view kAppDescription =
    "Desktop bilingual PDF and EPUB reader for side-by-side translation.";

struct Rgba {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint8_t alpha = 255;
};

struct WindowConfig {
  std::string_view label = "main";
  std::string_view url = "index.html";  // a path inside the application
  std::string_view title = kProductName;
  int width = 1400;   // logical pixels
  int height = 850;
  // Shown before the page paints: the start page's own dark colour.
  Rgba background{.red = 28, .green = 28, .blue = 30, .alpha = 255};
};

struct SemanticVersion {
  uint64_t major = 0;
  uint64_t minor = 0;
  uint64_t patch = 0;
};

struct AppContext {
  std::string_view product_name = kProductName;
  std::string_view identifier;
  std::string_view version_text = kAppVersion;
  SemanticVersion version;
  WindowConfig window;
  AssetDescription assets;
  std::string content_security_policy;
};

// "MAJOR.MINOR.PATCH" with no leading zeros (Semantic Versioning 2.0.0, no pre-release part).
Result<SemanticVersion> parse_semantic_version(std::string_view text);

// Builds the context around the embedded assets. Fails only when the program was built
// wrongly: a version that is not a semantic version, an unsorted asset table, no start page,
// or a script hash that is not a SHA-256 source expression.
Result<AppContext> build_generated_context(AssetDescription assets);

// The window icon: 32 × 32 pixels, RGBA, rows from the top.
inline constexpr int kWindowIconSize = 32;
std::array<uint8_t, kWindowIconSize * kWindowIconSize * 4> window_icon_rgba();

}  // namespace tessary
