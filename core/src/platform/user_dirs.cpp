/*
 * Supplies the process-backed UserEnvironment and resolves the home and XDG base folders from any
 * such environment. process_environment wraps getenv and a getpwuid_r lookup. home_dir tries HOME,
 * then the account entry. xdg_base_dir tries the named variable, then joins the home folder with
 * the given tail. Every source passes through absolute_path, so an empty or relative value counts
 * as unset.
 */
#include "platform/user_dirs.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace tessary {
namespace {

std::optional<std::string> process_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> process_account_home() {
  // sysconf returns -1 when the system sets no limit; the lookup then starts with 16 KiB.
  long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(hint > 0 ? static_cast<size_t>(hint) : 16 * 1024);
  for (;;) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    const int rc = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
    // ERANGE means the buffer is too small. Doubling stops once the buffer reaches 1 MiB (16 KiB →
    // 32 → … → 1024 KiB), and a further ERANGE then falls through to the failure return.
    if (rc == ERANGE && buffer.size() < 1024 * 1024) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (rc != 0 || found == nullptr || found->pw_dir == nullptr) return std::nullopt;
    return std::string(found->pw_dir);
  }
}

std::optional<std::filesystem::path> absolute_path(std::optional<std::string> text) {
  // An empty value is treated like an unset one.
  if (!text || text->empty()) return std::nullopt;
  std::filesystem::path path(*text);
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

}  // namespace

UserEnvironment process_environment() {
  return UserEnvironment{.variable = process_variable, .account_home = process_account_home};
}

std::optional<std::filesystem::path> home_dir(const UserEnvironment& environment) {
  // An empty std::function is skipped, so an environment may leave out either source.
  if (environment.variable) {
    if (auto home = absolute_path(environment.variable("HOME"))) return home;
  }
  if (environment.account_home) return absolute_path(environment.account_home());
  return std::nullopt;
}

std::optional<std::filesystem::path> xdg_base_dir(const UserEnvironment& environment,
                                                  const char* variable,
                                                  std::string_view under_home) {
  if (environment.variable) {
    if (auto base = absolute_path(environment.variable(variable))) return base;
  }
  auto home = home_dir(environment);
  if (!home) return std::nullopt;
  return *home / under_home;
}

}  // namespace tessary
