#include "platform/migration.h"

#include <optional>
#include <vector>

namespace tessary {
namespace {

namespace fs = std::filesystem;

// A path's components with redundant separators and inner "." dropped, the way the folder
// comparison and the parent below need them: "/a/b/" and "/a//b" name the same folder "/a/b",
// whose parent is "/a". ".." is kept, since resolving it would need the file system.
std::vector<fs::path> components_of(const fs::path& path) {
  std::vector<fs::path> parts;
  for (const fs::path& part : path) {
    if (part.empty()) continue;  // the trailing separator of "/a/b/"
    if (part == "." && !parts.empty()) continue;
    parts.push_back(part);
  }
  return parts;
}

fs::path join_components(const std::vector<fs::path>& parts, size_t count) {
  fs::path joined;
  for (size_t i = 0; i < count; ++i) joined /= parts[i];
  return joined;
}

// The folder above `path`, or nothing when the path is a root or empty.
std::optional<fs::path> parent_folder(const fs::path& path) {
  const auto parts = components_of(path);
  if (parts.empty()) return std::nullopt;
  const fs::path& last = parts.back();
  if (last == path.root_directory() || last == path.root_name()) return std::nullopt;
  return join_components(parts, parts.size() - 1);
}

// Component by component and exactly: letter case counts.
bool same_folder(const fs::path& a, const fs::path& b) {
  return components_of(a) == components_of(b);
}

Status copy_missing_files(const fs::path& legacy_dir, const fs::path& config_dir,
                          FileSystem& files) {
  for (std::string_view name : kMigratedFileNames) {
    const fs::path source = legacy_dir / name;
    const fs::path target = config_dir / name;
    // A file already present is the user's current data, whatever its content or age.
    if (files.exists(target)) continue;
    if (!files.exists(source)) continue;
    if (auto copied = files.copy_file(source, target); !copied) {
      return make_error(format_migration_error(source, target, copied.error()));
    }
  }
  return Status::success();
}

}  // namespace

std::string format_migration_error(const fs::path& source, const fs::path& target,
                                   std::string_view os_error_text) {
  std::string text = "Failed to migrate legacy app data from ";
  text += source.string();
  text += " to ";
  text += target.string();
  text += ": ";
  text += os_error_text;
  return text;
}

Status migrate_legacy_app_data(const ConfigDirResolver& resolver, FileSystem& files) {
  auto config_dir = resolver.app_config_dir();
  if (!config_dir) return std::move(config_dir).take_error();
  auto again = resolver.app_config_dir();
  if (!again) return std::move(again).take_error();
  const auto parent = parent_folder(*again);
  if (!parent) return make_error(std::string(kConfigParentUnresolved));

  const fs::path legacy_dir = *parent / kLegacyAppIdentifier;
  if (same_folder(*config_dir, legacy_dir)) return Status::success();
  // Nothing to carry over; the configuration folder waits for the first save to create it.
  if (!files.exists(legacy_dir)) return Status::success();

  if (auto made = files.create_dir_all(*config_dir); !made) return made;
  return copy_missing_files(legacy_dir, *config_dir, files);
}

}  // namespace tessary
