/*
 * Resolves the configuration folder from whichever source the resolver was built with: a fixed
 * folder, or a user environment from which xdg_base_dir derives a base that gets the application
 * identifier appended.
 */
#include "platform/config_dir.h"

#include <utility>

namespace tessary {

ConfigDirResolver::ConfigDirResolver() : source_(process_environment()) {}

ConfigDirResolver::ConfigDirResolver(UserEnvironment environment)
    : source_(std::move(environment)) {}

ConfigDirResolver::ConfigDirResolver(std::filesystem::path folder) : source_(std::move(folder)) {}

Result<std::filesystem::path> ConfigDirResolver::app_config_dir() const {
  if (const auto* folder = std::get_if<std::filesystem::path>(&source_)) {
    // An empty fixed folder fails with the same text as an unresolvable environment.
    if (folder->empty()) return make_error(std::string(kConfigDirUnresolved));
    return *folder;
  }
  const auto base = xdg_base_dir(std::get<UserEnvironment>(source_), "XDG_CONFIG_HOME", ".config");
  // A base that cannot be found, for any reason, gives the single fixed resolution text.
  if (!base) return make_error(std::string(kConfigDirUnresolved));
  return *base / kAppIdentifier;
}

}  // namespace tessary
