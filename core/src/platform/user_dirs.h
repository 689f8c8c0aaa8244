// The current user's base folders, found the XDG Base Directory way. The sources are a value
// so tests can state an environment instead of changing the process's own.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tessary {

struct UserEnvironment {
  // An environment variable's value, or nothing when it is unset.
  std::function<std::optional<std::string>(const char* name)> variable;
  // The home folder of the process's user in the account database (getpwuid_r).
  std::function<std::optional<std::string>()> account_home;
};

// The process's own environment and account database, read at every call.
UserEnvironment process_environment();

// $HOME when it is set and absolute, else the account's home folder when that is absolute.
// A relative home is refused: it would place the user's data wherever the program was started.
std::optional<std::filesystem::path> home_dir(const UserEnvironment& environment);

// The base folder named by `variable` ("XDG_CONFIG_HOME", "XDG_STATE_HOME") when it is set and
// absolute (the XDG specification says to ignore a relative one), else the home folder joined
// with `under_home` (".config", ".local/state").
std::optional<std::filesystem::path> xdg_base_dir(const UserEnvironment& environment,
                                                  const char* variable,
                                                  std::string_view under_home);

}  // namespace tessary
