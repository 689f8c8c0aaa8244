/*
 * Checks how the app's config folder is chosen, using a resolver built from a fake environment, an
 * explicit folder or the live process environment. An absolute XDG_CONFIG_HOME wins. Otherwise an
 * absolute HOME, then the account home, is joined with .config, and the app folder name is
 * appended. When nothing absolute is found, resolution fails with one fixed message. A separate
 * helper applies the same fallback to other XDG base variables.
 */
#include "platform/config_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>
#include <optional>
#include <string>

#include "platform/user_dirs.h"

namespace tessary {
namespace {

using Variables = std::map<std::string, std::string>;

// Builds a fake environment whose variable lookup answers from the map, returning nullopt for
// absent names, and whose account home is fixed. Both lambdas capture copies, so the result
// outlives its arguments.
UserEnvironment environment_of(Variables variables, std::optional<std::string> account_home) {
  return UserEnvironment{
      .variable = [variables](const char* name) -> std::optional<std::string> {
        auto found = variables.find(name);
        if (found == variables.end()) return std::nullopt;
        return found->second;
      },
      .account_home = [account_home] { return account_home; },
  };
}

// One environment and its account home, with either the expected folder or the expected error
// text, depending on ok.
struct ConfigDirCase {
  const char* name;
  Variables variables;
  std::optional<std::string> account_home;
  const char* expected;  // the folder, or the error text
  bool ok;
};

class ConfigDirFromEnvironment : public ::testing::TestWithParam<ConfigDirCase> {};

TEST_P(ConfigDirFromEnvironment, FollowsTheXdgRules) {
  const auto& c = GetParam();
  ConfigDirResolver resolver(environment_of(c.variables, c.account_home));
  auto folder = resolver.app_config_dir();
  if (c.ok) {
    ASSERT_TRUE(folder) << c.name << ": " << folder.error();
    EXPECT_EQ(folder->string(), c.expected) << c.name;
  } else {
    ASSERT_FALSE(folder) << c.name << ": " << folder->string();
    EXPECT_EQ(folder.error(), c.expected) << c.name;
  }
}

// A trailing slash on XDG_CONFIG_HOME is dropped, and an empty or relative value is skipped. A
// relative HOME falls through to the account home, which must itself be absolute, so "acct" fails.
const ConfigDirCase kConfigDirCases[] = {
    {"xdg_absolute",
     {{"XDG_CONFIG_HOME", "/x/cfg"}, {"HOME", "/home/u"}},
     {},
     "/x/cfg/com.qel.tessary",
     true},
    {"xdg_trailing_slash", {{"XDG_CONFIG_HOME", "/x/cfg/"}}, {}, "/x/cfg/com.qel.tessary", true},
    {"xdg_relative_ignored",
     {{"XDG_CONFIG_HOME", "cfg"}, {"HOME", "/home/u"}},
     {},
     "/home/u/.config/com.qel.tessary",
     true},
    {"xdg_empty_ignored",
     {{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/u"}},
     {},
     "/home/u/.config/com.qel.tessary",
     true},
    {"home_only", {{"HOME", "/home/u"}}, "/home/acct", "/home/u/.config/com.qel.tessary", true},
    {"account_home_when_home_unset", {}, "/home/acct", "/home/acct/.config/com.qel.tessary", true},
    {"account_home_when_home_relative",
     {{"HOME", "u"}},
     "/home/acct",
     "/home/acct/.config/com.qel.tessary",
     true},
    {"nothing_absolute",
     {{"HOME", "u"}, {"XDG_CONFIG_HOME", "c"}},
     "acct",
     "Failed to resolve app config directory.",
     false},
    {"nothing_at_all", {}, std::nullopt, "Failed to resolve app config directory.", false},
};
// The name generator labels each instance with the case's name field.
INSTANTIATE_TEST_SUITE_P(Variables, ConfigDirFromEnvironment, ::testing::ValuesIn(kConfigDirCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A folder given at construction is returned unchanged, with nothing appended, while an empty path
// fails with the same message as an unresolved environment.
TEST(ConfigDirResolver, AnExplicitFolderIsAnsweredAsGiven) {
  EXPECT_EQ(
      ConfigDirResolver(std::filesystem::path("/tmp/t/com.qel.tessary")).app_config_dir()->string(),
      "/tmp/t/com.qel.tessary");
  EXPECT_EQ(ConfigDirResolver(std::filesystem::path()).app_config_dir().error(),
            "Failed to resolve app config directory.");
}

// The default resolver reads the process's environment at every call, not once.
TEST(ConfigDirResolver, ReadsTheProcessEnvironmentAfresh) {
  // The current value is saved and restored afterwards so that later tests see the environment
  // unchanged. EXPECT failures do not stop the test, so the restore still runs.
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  const std::optional<std::string> restore =
      saved ? std::optional<std::string>(saved) : std::nullopt;
  ConfigDirResolver resolver;
  ::setenv("XDG_CONFIG_HOME", "/first", 1);
  EXPECT_EQ(resolver.app_config_dir()->string(), "/first/com.qel.tessary");
  ::setenv("XDG_CONFIG_HOME", "/second", 1);
  EXPECT_EQ(resolver.app_config_dir()->string(), "/second/com.qel.tessary");
  if (restore) {
    ::setenv("XDG_CONFIG_HOME", restore->c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
}

// Without XDG_STATE_HOME, the result is HOME joined with the given relative path. An absolute
// variable is returned as it is, with no app folder added.
TEST(XdgBaseDir, StateHomeFallsBackUnderHome) {
  const auto under_home =
      xdg_base_dir(environment_of({{"HOME", "/home/u"}}, {}), "XDG_STATE_HOME", ".local/state");
  EXPECT_EQ(under_home->string(), "/home/u/.local/state");
  const auto explicit_state =
      xdg_base_dir(environment_of({{"HOME", "/home/u"}, {"XDG_STATE_HOME", "/s"}}, {}),
                   "XDG_STATE_HOME", ".local/state");
  EXPECT_EQ(explicit_state->string(), "/s");
}

}  // namespace
}  // namespace tessary
