/*
 * Tests RealFileSystem against a fresh temporary folder for each test. Errors are compared as the
 * system's message followed by "(os error N)", so the expected strings follow the platform's errno
 * texts. Parameterised tables cover how exists and read_file treat files, folders, missing paths,
 * dangling links and paths below a file, and how create_dir_all handles each path shape. A third
 * table shows how replace_file_atomically fails at its write and rename steps. Copy and replace
 * are also checked for preserved content, permissions and the absence of leftover temporaries.
 */
#include "platform/file_system.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;
using test_support::list_names;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

class RealFileSystemTest : public ::testing::Test {
 protected:
  RealFileSystem files_;
  TempDir dir_;
};

// Paths set up by each case below a fresh folder holding a file "file" and a folder "folder".
struct PathCase {
  const char* path;
  bool exists;
  const char* read_error;  // nullptr when the read succeeds
};

class PathQueries : public RealFileSystemTest, public ::testing::WithParamInterface<PathCase> {
 protected:
  void SetUp() override {
    write_file(dir_ / "file", "abc");
    fs::create_directory(dir_ / "folder");
    // The link targets a name that is never created, which makes it dangling.
    fs::create_symlink(dir_ / "nowhere", dir_ / "dangling");
  }
};

TEST_P(PathQueries, ExistsAndReadAgreeWithTheSystem) {
  const auto path = dir_ / GetParam().path;
  EXPECT_EQ(files_.exists(path), GetParam().exists) << path;
  auto text = files_.read_file(path);
  if (GetParam().read_error == nullptr) {
    ASSERT_TRUE(text) << text.error();
    EXPECT_EQ(*text, "abc");
  } else {
    ASSERT_FALSE(text) << path;
    EXPECT_EQ(text.error(), GetParam().read_error) << path;
  }
}

// A dangling link counts as absent and reads as ENOENT, so exists follows the link. A folder
// exists but cannot be read, and a path through a file is absent with ENOTDIR.
const PathCase kPathCases[] = {
    {"file", true, nullptr},
    {"folder", true, "Is a directory (os error 21)"},
    {"missing", false, "No such file or directory (os error 2)"},
    {"dangling", false, "No such file or directory (os error 2)"},
    {"file/below", false, "Not a directory (os error 20)"},
};
INSTANTIATE_TEST_SUITE_P(Kinds, PathQueries, ::testing::ValuesIn(kPathCases));

TEST_F(RealFileSystemTest, ReadsLargeBinaryFilesWhole) {
  std::string bytes;
  // The bytes include NUL, so a read that stops at a NUL or alters binary data fails the
  // comparison.
  for (int i = 0; i < 200'000; ++i) bytes += static_cast<char>(i % 251);
  write_file(dir_ / "big", bytes);
  auto text = files_.read_file(dir_ / "big");
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(*text, bytes);
  auto size = files_.file_size(dir_ / "big");
  ASSERT_TRUE(size) << size.error();
  EXPECT_EQ(*size, bytes.size());
  // A missing file is reported as an error rather than as size zero.
  EXPECT_EQ(files_.file_size(dir_ / "missing").error(), "No such file or directory (os error 2)");
}

struct CreateDirCase {
  const char* path;
  const char* error;  // nullptr on success
};

class CreateDirAll : public RealFileSystemTest,
                     public ::testing::WithParamInterface<CreateDirCase> {};

TEST_P(CreateDirAll, CreatesMissingParentsOrReportsTheSystemText) {
  write_file(dir_ / "file", "");
  fs::create_directory(dir_ / "folder");
  const auto path = dir_ / GetParam().path;
  auto made = files_.create_dir_all(path);
  if (GetParam().error == nullptr) {
    ASSERT_TRUE(made) << made.error();
    EXPECT_TRUE(fs::is_directory(path));
  } else {
    ASSERT_FALSE(made) << path;
    EXPECT_EQ(made.error(), GetParam().error);
  }
}

// A trailing separator and an existing folder both succeed. An existing file at the path fails
// with EEXIST, and a path through a file fails with ENOTDIR.
const CreateDirCase kCreateDirCases[] = {
    {"a/b/c", nullptr},
    {"folder", nullptr},
    {"a/b/", nullptr},
    {"file", "File exists (os error 17)"},
    {"file/sub", "Not a directory (os error 20)"},
};
INSTANTIATE_TEST_SUITE_P(Paths, CreateDirAll, ::testing::ValuesIn(kCreateDirCases));

TEST_F(RealFileSystemTest, CopyKeepsBytesAndPermissionsAndLeavesNoTemporary) {
  // Passing the length 8 keeps the embedded NUL, which a plain literal would cut off.
  write_file(dir_ / "source", std::string("key\0data", 8));
  fs::permissions(dir_ / "source", fs::perms(0640));
  fs::create_directory(dir_ / "target");
  write_file(dir_ / "target" / "copy", "old");

  // The existing "old" target is overwritten, and the copy takes the source's 0640 mode.
  ASSERT_TRUE(files_.copy_file(dir_ / "source", dir_ / "target" / "copy"));
  EXPECT_EQ(read_file(dir_ / "target" / "copy"), std::string("key\0data", 8));
  EXPECT_EQ(fs::status(dir_ / "target" / "copy").permissions(), fs::perms(0640));
  // Only "copy" remains, so any temporary used during the copy was removed.
  EXPECT_EQ(list_names(dir_ / "target"), std::vector<std::string>{"copy"});
}

TEST_F(RealFileSystemTest, CopyFailuresLeaveNoTarget) {
  fs::create_directory(dir_ / "folder");
  write_file(dir_ / "source", "x");
  EXPECT_EQ(files_.copy_file(dir_ / "missing", dir_ / "t1").error(),
            "No such file or directory (os error 2)");
  EXPECT_EQ(files_.copy_file(dir_ / "folder", dir_ / "t2").error(), "Is a directory (os error 21)");
  EXPECT_EQ(files_.copy_file(dir_ / "source", dir_ / "absent" / "t3").error(),
            "No such file or directory (os error 2)");
  // Only the two prepared names remain: no t1, t2 or partial file, and no "absent" folder was
  // created for t3.
  EXPECT_EQ(list_names(dir_.path()), (std::vector<std::string>{"folder", "source"}));
}

TEST_F(RealFileSystemTest, ReplaceWritesTheWholeTextPrivatelyAndLeavesNoTemporary) {
  const auto path = dir_ / "app_settings.json";
  ASSERT_TRUE(files_.replace_file_atomically(path, "{\n  \"theme\": \"dark\"\n}"));
  ASSERT_TRUE(files_.replace_file_atomically(path, "{}"));
  EXPECT_EQ(read_file(path), "{}");
  // The replaced file ends with mode 0600, and masking with perms::all ignores any special bits.
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0600));
  EXPECT_EQ(list_names(dir_.path()), std::vector<std::string>{"app_settings.json"});
  // Replace does not create a missing parent folder, so this fails with ENOENT.
  EXPECT_EQ(files_.replace_file_atomically(dir_ / "absent" / "x.json", "{}").error(),
            "No such file or directory (os error 2)");
}

// Real failures at the two steps that can fail once the temporary exists: its write, and the
// rename over the target. Either way the old content stays and the temporary goes.
struct ReplaceFailureCase {
  const char* name;
  std::function<void(const fs::path& target)> arrange;
  std::function<void()> undo;
  const char* old_content_at;  // relative to the folder
  const char* error;
};

class ReplaceFailure : public RealFileSystemTest,
                       public ::testing::WithParamInterface<ReplaceFailureCase> {};

TEST_P(ReplaceFailure, KeepsTheOldContentAndRemovesTheTemporary) {
  const auto target = dir_ / "translation_cache.json";
  GetParam().arrange(target);
  // before is taken after arrange, so the final comparison catches only names that the replace
  // itself left behind, such as a temporary.
  const auto before = list_names(dir_.path());
  // 4096 bytes exceeds the 1000-byte limit set by the first case, so the temporary's write fails
  // partway.
  auto replaced = files_.replace_file_atomically(target, std::string(4096, 'n'));
  // undo runs before any assertion, so a failing check cannot leave the lowered limit or the
  // ignored signal in place for later tests.
  GetParam().undo();
  ASSERT_FALSE(replaced) << GetParam().name;
  EXPECT_EQ(replaced.error(), GetParam().error);
  EXPECT_EQ(read_file(dir_ / GetParam().old_content_at), "old");
  EXPECT_EQ(list_names(dir_.path()), before);
}

// A global keeps the original limit from arrange to undo, because the table's lambdas capture
// nothing.
struct rlimit saved_file_size_limit;

const ReplaceFailureCase kReplaceFailureCases[] = {
    {"write_exceeds_file_size_limit",
     [](const fs::path& target) {
       write_file(target, "old");
       // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with EFBIG instead of killing us.
       ::signal(SIGXFSZ, SIG_IGN);
       ::getrlimit(RLIMIT_FSIZE, &saved_file_size_limit);
       struct rlimit small = saved_file_size_limit;
       // Only the soft limit is lowered, so undo may raise it back to the saved value.
       small.rlim_cur = 1000;
       ::setrlimit(RLIMIT_FSIZE, &small);
     },
     [] {
       ::setrlimit(RLIMIT_FSIZE, &saved_file_size_limit);
       ::signal(SIGXFSZ, SIG_DFL);
     },
     "translation_cache.json", "File too large (os error 27)"},
    {"rename_over_a_folder",
     [](const fs::path& target) {
       // A folder at the target makes the rename fail with EISDIR, and the old content sits in a
       // file inside it.
       fs::create_directory(target);
       write_file(target / "inside", "old");
     },
     [] {}, "translation_cache.json/inside", "Is a directory (os error 21)"},
};
INSTANTIATE_TEST_SUITE_P(Steps, ReplaceFailure, ::testing::ValuesIn(kReplaceFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RealFileSystemTest, RemoveTellsRemovedFromAbsent) {
  write_file(dir_ / "file", "x");
  auto removed = files_.remove_file(dir_ / "file");
  ASSERT_TRUE(removed) << removed.error();
  // Removed and WasAbsent are both successes, which lets callers tell whether anything was
  // actually deleted.
  EXPECT_EQ(*removed, RemoveOutcome::Removed);
  EXPECT_FALSE(fs::exists(dir_ / "file"));

  auto absent = files_.remove_file(dir_ / "file");
  ASSERT_TRUE(absent) << absent.error();
  EXPECT_EQ(*absent, RemoveOutcome::WasAbsent);

  write_file(dir_ / "plain", "x");
  // A path through a plain file is an error, not WasAbsent.
  EXPECT_EQ(files_.remove_file(dir_ / "plain" / "below").error(), "Not a directory (os error 20)");
}

}  // namespace
}  // namespace tessary
