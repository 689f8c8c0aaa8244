// Carries the user's data over from the application's former identity. An earlier release
// kept the same data files in a sibling folder named `com.qel.dormase`; at every start, before
// any command is answered, each of them that the configuration folder lacks is copied over.
// Nothing is ever overwritten or deleted, and no record of a run is kept: after one complete
// run every later run finds all files present and copies nothing.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"
#include "platform/config_dir.h"
#include "platform/file_system.h"

namespace tessary {

// The files examined, in this order. "annotations.json" is deliberately absent: annotations are
// never migrated.
inline constexpr std::array<std::string_view, 9> kMigratedFileNames = {
    "translation_cache.json",    "page_translation_cache.json",
    "pdf_extraction_cache.json", "translation_providers.json",
    "app_settings.json",         "openrouter_key.txt",
    "vocabulary.json",           "recent_books.json",
    "cached_book_metadata.json",
};

inline constexpr std::string_view kConfigParentUnresolved =
    "Failed to resolve app config parent directory.";

// Success, or the first failure: the folder's resolution text, the parent text, the OS text of
// creating the configuration folder as it is, or a copy failure from format_migration_error.
// The configuration folder is created only when a legacy folder exists.
Status migrate_legacy_app_data(const ConfigDirResolver& resolver, FileSystem& files);

// "Failed to migrate legacy app data from {source} to {target}: {os error text}".
std::string format_migration_error(const std::filesystem::path& source,
                                   const std::filesystem::path& target,
                                   std::string_view os_error_text);

}  // namespace tessary
