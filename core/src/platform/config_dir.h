// The application configuration folder: every data file lies directly in it.
#pragma once

#include <filesystem>
#include <string_view>
#include <variant>

#include "common/result.h"
#include "platform/user_dirs.h"

namespace tessary {

// The application identifier, and the one an earlier release kept its data under.
inline constexpr std::string_view kAppIdentifier = "com.qel.tessary";
inline constexpr std::string_view kLegacyAppIdentifier = "com.qel.dormase";

inline constexpr std::string_view kConfigDirUnresolved = "Failed to resolve app config directory.";

class ConfigDirResolver {
 public:
  // The user's configuration base ($XDG_CONFIG_HOME when absolute, else $HOME/.config) joined
  // with the identifier, read from the process's environment afresh at every call.
  ConfigDirResolver();
  explicit ConfigDirResolver(UserEnvironment environment);
  // Always this folder, as it is given: for tests and the headless command runner.
  explicit ConfigDirResolver(std::filesystem::path folder);

  // The folder's path (never created here: the writers create it when they first save), or
  // "Failed to resolve app config directory." whatever kept it from being found.
  Result<std::filesystem::path> app_config_dir() const;

 private:
  std::variant<UserEnvironment, std::filesystem::path> source_;
};

}  // namespace tessary
