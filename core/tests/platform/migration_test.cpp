/*
 * Tests migrate_legacy_app_data, which copies the files listed in kMigratedFileNames from a legacy
 * sibling folder into the configuration folder. Copies go name by name in list order, skip any
 * name already present in the target, and stop at the first failure, so a later start resumes
 * where the earlier one stopped. An absent or malformed legacy path means success without copying.
 * An unresolved, parentless or uncreatable configuration folder fails with that folder's error.
 * FaultyFileSystem counts the copy calls and can fail the copy of one named file.
 */
#include "platform/migration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/faulty_file_system.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;
using test_support::FaultyFileSystem;
using test_support::FsFault;
using test_support::FsOperation;
using test_support::list_names;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

// Returns the names at list positions first to last-1, sorted to match list_names' order. For
// example, sorted_names(0, 5) gives the first five names of the list.
std::vector<std::string> sorted_names(size_t first, size_t last) {
  std::vector<std::string> names(kMigratedFileNames.begin() + first,
                                 kMigratedFileNames.begin() + last);
  std::sort(names.begin(), names.end());
  return names;
}

class Migration : public ::testing::Test {
 protected:
  // A legacy folder holding the nine files and the annotations, each naming itself.
  void write_legacy_files() {
    fs::create_directories(legacy_);
    for (std::string_view name : kMigratedFileNames)
      write_file(legacy_ / name, "legacy " + std::string(name));
    write_file(legacy_ / "annotations.json", "legacy annotations");
  }

  // Runs with files_, so tests can arm faults and count calls on the fixture's file system.
  Status migrate() { return migrate_legacy_app_data(resolver_, files_); }

  TempDir root_;
  fs::path config_ = root_ / "com.qel.tessary";
  fs::path legacy_ = root_ / "com.qel.dormase";
  // The resolver receives only the configuration folder, and the legacy folder is found from its
  // location.
  ConfigDirResolver resolver_{config_};
  FaultyFileSystem files_;
};

TEST_F(Migration, FirstStartCopiesTheNineFilesButNotTheAnnotations) {
  write_legacy_files();
  auto migrated = migrate();
  ASSERT_TRUE(migrated) << migrated.error();
  // annotations.json is not on the list, so the configuration folder holds exactly the nine listed
  // names.
  EXPECT_EQ(list_names(config_), sorted_names(0, 9));
  for (std::string_view name : kMigratedFileNames) {
    EXPECT_EQ(read_file(config_ / name), "legacy " + std::string(name));
  }
  // Nothing in the legacy folder is changed or removed.
  EXPECT_EQ(list_names(legacy_).size(), 10u);
}

TEST_F(Migration, SecondStartCopiesAndChangesNothing) {
  write_legacy_files();
  ASSERT_TRUE(migrate());
  write_file(config_ / "app_settings.json", "current");
  // A fresh file system counts only this second run's calls, and zero copies means every name was
  // already present.
  FaultyFileSystem second;
  auto again = migrate_legacy_app_data(resolver_, second);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(second.count(FsOperation::CopyFile), 0u);
  EXPECT_EQ(read_file(config_ / "app_settings.json"), "current");
}

// A name already present is the user's current data, even an empty file or a folder.
TEST_F(Migration, NeverReplacesWhatTheConfigurationFolderHas) {
  write_legacy_files();
  // A folder and an empty file each block one name, leaving 9 − 2 = 7 copies.
  fs::create_directories(config_ / "vocabulary.json");
  write_file(config_ / "app_settings.json", "");
  ASSERT_TRUE(migrate());
  EXPECT_EQ(read_file(config_ / "app_settings.json"), "");
  EXPECT_TRUE(fs::is_directory(config_ / "vocabulary.json"));
  EXPECT_EQ(files_.count(FsOperation::CopyFile), 7u);
  EXPECT_EQ(read_file(config_ / "recent_books.json"), "legacy recent_books.json");
}

struct LegacyShapeCase {
  const char* name;
  std::function<void(const fs::path& legacy)> arrange;
  // Whether the configuration folder exists afterwards. It is created whenever anything sits at
  // the legacy path, even a plain file, but not when nothing does.
  bool config_created;
};

class LegacyShape : public Migration, public ::testing::WithParamInterface<LegacyShapeCase> {};

TEST_P(LegacyShape, SucceedsWithoutCopying) {
  GetParam().arrange(legacy_);
  auto migrated = migrate();
  ASSERT_TRUE(migrated) << migrated.error();
  EXPECT_EQ(fs::exists(config_), GetParam().config_created);
  if (GetParam().config_created) {
    EXPECT_TRUE(list_names(config_).empty());
  }
  EXPECT_EQ(files_.count(FsOperation::CopyFile), 0u);
}

const LegacyShapeCase kLegacyShapeCases[] = {
    {"no_legacy_folder", [](const fs::path&) {}, false},
    {"legacy_folder_without_the_files",
     [](const fs::path& legacy) {
       fs::create_directories(legacy);
       write_file(legacy / "annotations.json", "[]");
     },
     true},
    {"legacy_path_is_a_plain_file",
     [](const fs::path& legacy) { write_file(legacy, "not a folder"); }, true},
};
INSTANTIATE_TEST_SUITE_P(Shapes, LegacyShape, ::testing::ValuesIn(kLegacyShapeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Migration, AFailedCopyStopsAtOnceAndNamesBothPaths) {
  write_legacy_files();
  // The fault matches only paths containing this name, so the copies before it succeed.
  files_.fail(FsFault{.operation = FsOperation::CopyFile,
                      .os_error = EACCES,
                      .path_contains = "openrouter_key.txt"});
  auto migrated = migrate();
  ASSERT_FALSE(migrated);
  EXPECT_EQ(migrated.error(), "Failed to migrate legacy app data from " +
                                  (legacy_ / "openrouter_key.txt").string() + " to " +
                                  (config_ / "openrouter_key.txt").string() +
                                  ": Permission denied (os error 13)");
  // The five names before the failed file were copied, so the failed file is sixth in list order.
  EXPECT_EQ(list_names(config_), sorted_names(0, 5));
  for (const auto& call : files_.calls()) {
    // Index 6 onward covers every name after the failed one at index 5. None of them may appear in
    // any recorded call.
    for (size_t later = 6; later < kMigratedFileNames.size(); ++later) {
      EXPECT_NE(call.path.filename(), kMigratedFileNames[later]) << "examined after the failure";
    }
  }

  // The next start skips what was copied and carries on from the failed file.
  files_.clear_faults();
  ASSERT_TRUE(migrate());
  // The first run made 6 copy calls (five successes and the failure), and the second makes 4: the
  // failed file plus the three after it.
  EXPECT_EQ(files_.count(FsOperation::CopyFile), 6u + 4u);
  EXPECT_EQ(list_names(config_), sorted_names(0, 9));
}

struct FolderFailureCase {
  const char* name;
  std::function<fs::path(const fs::path& root)> config_dir;
  const char* error;
};

class FolderFailure : public ::testing::TestWithParam<FolderFailureCase> {};

TEST_P(FolderFailure, ReturnsItsText) {
  TempDir root;
  // A legacy file exists, so a migration that got that far would copy it. Zero copies shows that
  // each folder failure stops everything first.
  fs::create_directories(root / "com.qel.dormase");
  write_file(root / "com.qel.dormase" / "app_settings.json", "{}");
  write_file(root / "taken", "a file where the folder should be");
  ConfigDirResolver resolver(GetParam().config_dir(root.path()));
  FaultyFileSystem files;
  auto migrated = migrate_legacy_app_data(resolver, files);
  ASSERT_FALSE(migrated) << GetParam().name;
  EXPECT_EQ(migrated.error(), GetParam().error);
  EXPECT_EQ(files.count(FsOperation::CopyFile), 0u);
}

// An empty path fails to resolve, a root path has no parent in which to look for the legacy
// sibling, and a plain file at the target makes folder creation fail with EEXIST.
const FolderFailureCase kFolderFailureCases[] = {
    {"unresolved", [](const fs::path&) { return fs::path(); },
     "Failed to resolve app config directory."},
    {"no_parent", [](const fs::path&) { return fs::path("/"); },
     "Failed to resolve app config parent directory."},
    {"cannot_create", [](const fs::path& root) { return root / "taken"; },
     "File exists (os error 17)"},
};
INSTANTIATE_TEST_SUITE_P(Folders, FolderFailure, ::testing::ValuesIn(kFolderFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MigrationFolders, ATrailingSeparatorStillFindsTheSibling) {
  TempDir root;
  fs::create_directories(root / "com.qel.dormase");
  write_file(root / "com.qel.dormase" / "vocabulary.json", "v");
  // With a trailing separator, the path's last component is empty, yet the lookup must still reach
  // the legacy folder beside it.
  ConfigDirResolver resolver(fs::path((root / "com.qel.tessary").string() + "/"));
  FaultyFileSystem files;
  ASSERT_TRUE(migrate_legacy_app_data(resolver, files));
  EXPECT_EQ(read_file(root / "com.qel.tessary" / "vocabulary.json"), "v");
}

TEST(MigrationFolders, AConfigurationFolderThatIsTheLegacyOneIsLeftAlone) {
  TempDir root;
  fs::create_directories(root / "com.qel.dormase");
  write_file(root / "com.qel.dormase" / "vocabulary.json", "v");
  // When the configuration folder is the legacy folder itself, no file system call is made at all.
  ConfigDirResolver resolver(root / "com.qel.dormase");
  FaultyFileSystem files;
  ASSERT_TRUE(migrate_legacy_app_data(resolver, files));
  EXPECT_TRUE(files.calls().empty());
}

TEST(MigrationError, NamesSourceTargetAndCause) {
  // The message reads: prefix, source, " to ", target, ": " and then the cause, in that order.
  EXPECT_EQ(format_migration_error("/c/com.qel.dormase/app_settings.json",
                                   "/c/com.qel.tessary/app_settings.json",
                                   "No space left on device (os error 28)"),
            "Failed to migrate legacy app data from /c/com.qel.dormase/app_settings.json to "
            "/c/com.qel.tessary/app_settings.json: No space left on device (os error 28)");
}

}  // namespace
}  // namespace tessary
