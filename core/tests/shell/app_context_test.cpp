/*
 * Tests the shell's fixed data and start-up helpers: the message catalogue and how messages nest,
 * strict parsing of release versions, and the window icon buffer. They also cover building the
 * generated context, which holds the window settings and content security policy, from an asset
 * table and script hashes. build_generated_context checks its input and returns an error text
 * instead of a context when the table lacks the start page, is unsorted, or carries a malformed
 * hash.
 */
#include "shell/logic/app_context.h"

#include <gtest/gtest.h>

#include "shell/logic/csp.h"
#include "shell/logic/shell_error.h"

namespace tessary {
namespace {

TEST(ShellMessages, CatalogueIsInCodeOrder) {
  // Entry i must carry code i, so a ShellError can index the catalogue directly; the entry's text
  // names the one out of place.
  for (size_t i = 0; i < std::size(kShellMessages); ++i) {
    EXPECT_EQ(static_cast<size_t>(kShellMessages[i].code), i) << kShellMessages[i].text;
  }
}

TEST(ShellMessages, SetupFailureWrapsTheHookWrappingTheMigration) {
  const std::string migration =
      "Failed to migrate legacy app data from /a/com.qel.dormase/x.json to "
      "/a/com.qel.tessary/x.json: Permission denied (os error 13)";
  // shell_message fills a message with its arguments. Nesting the hook message inside the setup
  // message gives the outer text followed by the inner text, ending with the migration error
  // unchanged.
  EXPECT_EQ(shell_message(ShellError::SetupFailed,
                          {shell_message(ShellError::SetupHookFailed, {migration})}),
            "Failed to setup app: error encountered during setup hook: " + migration);
}

TEST(SemanticVersion, ParsesOnlyPlainReleaseVersions) {
  auto v = parse_semantic_version("1.4.0");
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(v->major, 1u);
  EXPECT_EQ(v->minor, 4u);
  EXPECT_EQ(v->patch, 0u);
  // Refused forms include too few or too many parts, a leading zero, a non-digit, an empty part, a
  // pre-release suffix, a leading space and a sign. Each error quotes the input back between
  // backticks.
  for (std::string_view bad : {"", "1.4", "1.4.0.1", "01.4.0", "1.4.x", "1..0", "1.4.0-rc1",
                               " 1.4.0", "-1.4.0"}) {
    auto parsed = parse_semantic_version(bad);
    ASSERT_FALSE(parsed.ok()) << bad;
    EXPECT_EQ(parsed.error(), "invalid version `" + std::string(bad) + "`");
  }
}

TEST(GeneratedContext, HoldsTheWindowAndTheAssetPolicy) {
  const std::string_view hashes[] = {"'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='"};
  const EmbeddedAsset assets[] = {{.path = "/assets/a.js"}, {.path = "/index.html"}};
  // The assets are sorted by path, with "/assets/a.js" before "/index.html", and the start page is
  // present, so building succeeds.
  auto context = build_generated_context({.assets = assets, .script_hashes = hashes});
  ASSERT_TRUE(context.ok()) << context.error();
  EXPECT_EQ(context->identifier, "com.qel.tessary");
  EXPECT_EQ(context->window.label, "main");
  EXPECT_EQ(context->window.url, "index.html");
  EXPECT_EQ(context->window.title, "tessary");
  EXPECT_EQ(context->window.width, 1400);
  EXPECT_EQ(context->window.height, 850);
  EXPECT_EQ(context->window.background.red, 0x1c);
  EXPECT_EQ(context->window.background.blue, 0x1e);
  // The given hash is appended to script-src after 'self' and closed with a semicolon.
  EXPECT_NE(context->content_security_policy.find(
                "script-src 'self' 'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=';"),
            std::string::npos)
      << context->content_security_policy;
}

TEST(GeneratedContext, RefusesAWronglyBuiltTable) {
  const EmbeddedAsset no_start[] = {{.path = "/assets/a.js"}};
  const EmbeddedAsset unsorted[] = {{.path = "/index.html"}, {.path = "/assets/a.js"}};
  const EmbeddedAsset fine[] = {{.path = "/index.html"}};
  const std::string_view bad_hash[] = {"'sha1-abc'"};
  EXPECT_EQ(build_generated_context({.assets = no_start}).error(),
            "the embedded assets have no start page");
  EXPECT_EQ(build_generated_context({.assets = unsorted}).error(),
            "the embedded asset table is not sorted by path");
  // A sha1 expression is refused as malformed, and the message quotes it.
  EXPECT_EQ(build_generated_context({.assets = fine, .script_hashes = bad_hash}).error(),
            "malformed script hash 'sha1-abc'");
}

TEST(ContentSecurityPolicy, KeepsScriptsAndConnectionsToTheApplication) {
  // With no hashes, script-src holds only 'self'. The lambda cuts one directive from its name up
  // to the next semicolon, or to the end of the policy.
  const std::string policy = content_security_policy({});
  const auto directive = [&](std::string_view name) {
    const size_t at = policy.find(std::string(name) + " ");
    EXPECT_NE(at, std::string::npos) << name << " in " << policy;
    const size_t end = policy.find(';', at);
    return policy.substr(at, end == std::string::npos ? std::string::npos : end - at);
  };
  EXPECT_EQ(directive("script-src"), "script-src 'self'");
  EXPECT_EQ(directive("connect-src"), "connect-src 'self' blob: data:");
  EXPECT_EQ(directive("worker-src"), "worker-src 'self' blob:");
  EXPECT_EQ(directive("object-src"), "object-src 'none'");
  // No http or https source and no unsafe-eval appear anywhere in the policy.
  EXPECT_EQ(policy.find("http"), std::string::npos) << policy;
  EXPECT_EQ(policy.find("unsafe-eval"), std::string::npos) << policy;
}

TEST(WindowIcon, IsAnOpaqueTileWithTransparentCorners) {
  const auto icon = window_icon_rgba();
  // 4096 bytes are 32 by 32 pixels of four RGBA bytes each. Index 3 is the alpha of the top-left
  // pixel, and (16*32+16)*4+3 is the alpha of the pixel at row 16, column 16.
  EXPECT_EQ(icon.size(), 4096u);
  EXPECT_EQ(icon[3], 0);                    // top-left corner pixel
  EXPECT_EQ(icon[(16 * 32 + 16) * 4 + 3], 255);  // the middle
}

}  // namespace
}  // namespace tessary
