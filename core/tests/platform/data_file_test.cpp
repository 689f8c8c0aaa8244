/*
 * Exercises the data-file helpers for loading, saving, removing and save-or-remove against a
 * temporary configuration folder. A FaultyFileSystem injects an OS error at a chosen operation.
 * The fixture's resolver points at a folder that does not exist yet, so tests can check whether a
 * call creates it. Loads map absence to the missing value and report every other failure as exact
 * text, which a DataFileWording may prefix. Parameterised tables cover load and save failures, and
 * the save cases also confirm that the previous file survives unchanged.
 */
#include "platform/data_file.h"

#include <gtest/gtest.h>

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

// A stand-in record whose reader accepts any text starting with "{" and fails like the JSON
// reader otherwise; the real record readers live with the records.
struct Note {
  std::string text;
  bool from_default = false;
};

// Empty text, and text that does not start with a brace, produce the exact messages that the
// failure tables below compare verbatim, so changing them breaks those expectations. A successful
// read leaves from_default false.
Result<Note> read_note(std::string_view text) {
  if (text.empty()) return make_error("EOF while parsing a value at line 1 column 0");
  if (text.front() != '{') return make_error("expected value at line 1 column 1");
  return Note{std::string(text)};
}

std::string write_note(const Note& note) { return note.text; }

// Sets from_default so tests can tell the missing-file path apart from a successful read.
Note default_note() { return Note{"", true}; }

constexpr std::string_view kFile = "vocabulary.json";

class DataFile : public ::testing::Test {
 protected:
  // Defaults to kPlainWording, under which an error is the bare cause. The cache wordings add a
  // prefix in front of it.
  Result<Note> load(const DataFileWording& wording = kPlainWording) {
    return load_data_file(context_, kFile, read_note, default_note, wording);
  }

  TempDir root_;
  // The fixture never creates this folder. Tests that need it create it themselves, which lets the
  // first test check that a load leaves it absent.
  fs::path config_ = root_ / "com.qel.tessary";
  ConfigDirResolver resolver_{config_};
  FaultyFileSystem files_;
  // Declared after resolver_ and files_ because members are initialised in declaration order, and
  // the context is built from both of them.
  DataFileContext context_{resolver_, files_};
};

TEST_F(DataFile, AMissingFileOrFolderReadsAsTheDefaultAndCreatesNothing) {
  auto no_folder = load();
  ASSERT_TRUE(no_folder) << no_folder.error();
  EXPECT_TRUE(no_folder->from_default);
  // A load with no folder must not create the folder as a side effect.
  EXPECT_FALSE(fs::exists(config_));

  fs::create_directories(config_);
  EXPECT_TRUE(load()->from_default);
  EXPECT_TRUE(list_names(config_).empty());

  // A path under something that is not a folder is missing too.
  files_.fail(FsFault{.operation = FsOperation::Probe, .os_error = ENOTDIR});
  // An ENOTDIR probe counts as absence, unlike the EACCES probe in the next test.
  EXPECT_TRUE(load()->from_default);
}

TEST_F(DataFile, AFileThatIsThereButUnreadableFailsTheLoadInsteadOfReadingAsDefault) {
  fs::create_directories(config_);
  write_file(config_ / kFile, "{\"entries\": []}");
  // Only the probe fails while the file really exists, so returning the default here would hide
  // data that is on disk.
  files_.fail(FsFault{.operation = FsOperation::Probe, .os_error = EACCES});
  auto plain = load();
  ASSERT_FALSE(plain);
  EXPECT_EQ(plain.error(), "Permission denied (os error 13)");
}

TEST_F(DataFile, TheReaderGetsTheWholeTextUnchanged) {
  fs::create_directories(config_);
  // The embedded newlines and escaped bytes check that no trimming, decoding or line conversion
  // happens between the disk and the reader.
  const std::string text = "{\n  \"entries\": [\n    \"caf\xC3\xA9\"\n  ]\n}";
  write_file(config_ / kFile, text);
  auto note = load();
  ASSERT_TRUE(note) << note.error();
  EXPECT_FALSE(note->from_default);
  EXPECT_EQ(note->text, text);
}

TEST_F(DataFile, TheMissingValueMayItselfFail) {
  // The missing value may be a callable returning a Result. Its error then becomes the load's
  // error, because no file exists.
  auto derived = load_data_file(context_, kFile, read_note,
                                [] { return Result<Note>(make_error("derivation failed")); });
  ASSERT_FALSE(derived);
  EXPECT_EQ(derived.error(), "derivation failed");
  // A plain value is also accepted as the missing value, and it comes back unchanged because the
  // file is absent.
  EXPECT_EQ(load_data_file(context_, kFile, read_note, Note{"given"})->text, "given");
}

// arrange prepares the file or arms a fault before the load, wording picks the prefix, and error
// is the exact text expected.
struct LoadFailureCase {
  const char* name;
  std::function<void(const fs::path& file, FaultyFileSystem& files)> arrange;
  const DataFileWording* wording;
  const char* error;
};

class LoadFailure : public DataFile, public ::testing::WithParamInterface<LoadFailureCase> {};

TEST_P(LoadFailure, IsWordedAsTheStoreSays) {
  fs::create_directories(config_);
  GetParam().arrange(config_ / kFile, files_);
  // The wording pointer is dereferenced, so every table entry must point at a wording.
  auto note = load(*GetParam().wording);
  ASSERT_FALSE(note) << GetParam().name;
  EXPECT_EQ(note.error(), GetParam().error);
}

// Empty text is present on disk, so it reaches read_note and fails as a parse error rather than
// reading as absent.
void empty_file(const fs::path& file, FaultyFileSystem&) { write_file(file, ""); }
void latin1_file(const fs::path& file, FaultyFileSystem&) {
  // The failure comes from the loader's UTF-8 check, since read_note would accept text that starts
  // with a brace.
  write_file(file, "{\"word\": \"caf\xE9\"}");
}
void unreadable_file(const fs::path& file, FaultyFileSystem& files) {
  write_file(file, "{}");
  // Only ReadFile is faulted, so the existence probe passes and the load fails on the read itself.
  files.fail(FsFault{.operation = FsOperation::ReadFile, .os_error = EACCES});
}
// A folder at the file's path exists, so it is not treated as missing, and the read fails with
// EISDIR.
void folder_in_place(const fs::path& file, FaultyFileSystem&) { fs::create_directories(file); }

// Pairs share an arrangement, showing that a wording only prefixes the cause and never alters it.
const LoadFailureCase kLoadFailureCases[] = {
    {"empty_file", empty_file, &kPlainWording, "EOF while parsing a value at line 1 column 0"},
    {"empty_cache_file", empty_file, &kTranslationCacheWording,
     "tessary could not read the local translation cache: EOF while parsing a value at line 1 "
     "column 0"},
    {"not_utf8", latin1_file, &kPlainWording, "stream did not contain valid UTF-8"},
    {"not_utf8_extraction_cache", latin1_file, &kExtractionCacheWording,
     "tessary could not read the local extraction cache: stream did not contain valid UTF-8"},
    {"unreadable", unreadable_file, &kPlainWording, "Permission denied (os error 13)"},
    {"unreadable_cache", unreadable_file, &kTranslationCacheWording,
     "tessary could not read the local translation cache: Permission denied (os error 13)"},
    {"folder_in_place_of_file", folder_in_place, &kPlainWording, "Is a directory (os error 21)"},
};
INSTANTIATE_TEST_SUITE_P(Reads, LoadFailure, ::testing::ValuesIn(kLoadFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a resolved folder, every operation returns the resolver's message unprefixed, even under
// a cache wording. The empty calls() list shows that no file system operation was attempted.
TEST(DataFileFolder, AnUnresolvedFolderIsNeverWrapped) {
  ConfigDirResolver unresolved{fs::path()};
  FaultyFileSystem files;
  DataFileContext context{unresolved, files};
  const std::string expected = "Failed to resolve app config directory.";
  EXPECT_EQ(
      load_data_file(context, kFile, read_note, default_note, kTranslationCacheWording).error(),
      expected);
  EXPECT_EQ(
      save_data_file(context, kFile, Note{"{}"}, write_note, kTranslationCacheWording).error(),
      expected);
  EXPECT_EQ(remove_data_file_if_present(context, kFile).error(), expected);
  EXPECT_TRUE(files.calls().empty());
}

// The folder is absent beforehand, so the save must create it. list_names then shows that no
// temporary is left beside the file.
TEST_F(DataFile, SaveCreatesTheFolderAndWritesTheTextWhole) {
  const std::string text = "{\n  \"entries\": []\n}";
  auto saved = save_data_file(context_, kFile, Note{text}, write_note);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(read_file(config_ / kFile), text);
  EXPECT_EQ(list_names(config_), std::vector<std::string>{std::string(kFile)});
  EXPECT_EQ(load()->text, text);
}

// fault is armed before the save, and writer_fails makes the serializer itself return an error.
struct SaveFailureCase {
  const char* name;
  FsFault fault;
  bool writer_fails;
  const DataFileWording* wording;
  const char* error;
};

class SaveFailure : public DataFile, public ::testing::WithParamInterface<SaveFailureCase> {};

TEST_P(SaveFailure, KeepsTheOldFileAndIsWordedAsTheStoreSays) {
  fs::create_directories(config_);
  // Each case must leave this old content and no extra names in the folder.
  write_file(config_ / kFile, "old");
  files_.fail(GetParam().fault);
  auto writer = [&](const Note& note) -> Result<std::string> {
    if (GetParam().writer_fails) return make_error("key could not be protected");
    return note.text;
  };
  auto saved = save_data_file(context_, kFile, Note{"{\"new\": 1}"}, writer, *GetParam().wording);
  ASSERT_FALSE(saved) << GetParam().name;
  EXPECT_EQ(saved.error(), GetParam().error);
  EXPECT_EQ(read_file(config_ / kFile), "old");
  EXPECT_EQ(list_names(config_), std::vector<std::string>{std::string(kFile)});
}

// The CreateDirAll fault and the writer's error stay unprefixed even under the cache wording,
// while ReplaceFile failures get the save prefix. The folder already exists, yet the first case
// still fails at CreateDirAll, so the save calls it every time.
const SaveFailureCase kSaveFailureCases[] = {
    {"folder_not_created_cache",
     {FsOperation::CreateDirAll, ENOSPC},
     false,
     &kTranslationCacheWording,
     "No space left on device (os error 28)"},
    {"writer_failed_cache",
     {FsOperation::Exists, 0},
     true,
     &kTranslationCacheWording,
     "key could not be protected"},
    {"replace_failed",
     {FsOperation::ReplaceFile, ENOSPC},
     false,
     &kPlainWording,
     "No space left on device (os error 28)"},
    {"replace_failed_cache",
     {FsOperation::ReplaceFile, ENOSPC},
     false,
     &kTranslationCacheWording,
     "tessary could not save the local translation cache: No space left on device (os error 28)"},
    {"replace_failed_extraction_cache",
     {FsOperation::ReplaceFile, EROFS},
     false,
     &kExtractionCacheWording,
     "tessary could not save the local extraction cache: Read-only file system (os error 30)"},
};
INSTANTIATE_TEST_SUITE_P(Saves, SaveFailure, ::testing::ValuesIn(kSaveFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DataFile, RemovingTreatsAMissingFileAsDone) {
  fs::create_directories(config_);
  write_file(config_ / kFile, "{}");
  // Success covers both a removed file and one already gone, including the case where a parent
  // folder is missing.
  ASSERT_TRUE(remove_file_if_present(files_, config_ / kFile));
  EXPECT_FALSE(fs::exists(config_ / kFile));
  EXPECT_TRUE(remove_file_if_present(files_, config_ / kFile));
  EXPECT_TRUE(remove_file_if_present(files_, root_ / "absent" / kFile));

  write_file(root_ / "plain", "");
  // A plain file in a parent position is an error here, unlike a load, which treats an ENOTDIR
  // probe as missing.
  EXPECT_EQ(remove_file_if_present(files_, root_ / "plain" / kFile).error(),
            "Not a directory (os error 20)");
  files_.fail(FsFault{.operation = FsOperation::RemoveFile, .os_error = EBUSY});
  // The context variant resolves the path and passes removal errors through without any wording.
  EXPECT_EQ(remove_data_file_if_present(context_, kFile).error(),
            "Device or resource busy (os error 16)");
}

TEST_F(DataFile, ACacheWithNoEntriesIsRemovedInsteadOfSaved) {
  // The flag says whether the value has content. When it is false, the file is removed instead of
  // written, and since nothing exists, not even the folder is created.
  ASSERT_TRUE(save_or_remove_data_file(context_, kFile, Note{"{}"}, false, write_note,
                                       kTranslationCacheWording));
  EXPECT_FALSE(fs::exists(config_));

  ASSERT_TRUE(save_or_remove_data_file(context_, kFile, Note{"{\"e\": 1}"}, true, write_note));
  EXPECT_EQ(read_file(config_ / kFile), "{\"e\": 1}");
  // Once a file exists, a false flag deletes it and leaves the folder empty.
  ASSERT_TRUE(save_or_remove_data_file(context_, kFile, Note{"{}"}, false, write_note));
  EXPECT_TRUE(list_names(config_).empty());
}

TEST(ErrorWording, PutsTheCauseInItsPlace) {
  // apply replaces the {} placeholder with the cause and keeps any text on either side of it.
  // kCauseAlone yields the cause unchanged.
  EXPECT_EQ(kCauseAlone.apply("cause"), "cause");
  EXPECT_EQ(kTranslationCacheWording.save.apply("x"),
            "tessary could not save the local translation cache: x");
  constexpr ErrorWording kMiddle{"before {} after"};
  EXPECT_EQ(kMiddle.apply("x"), "before x after");
}

}  // namespace
}  // namespace tessary
