/*
 * Tests update_data_file and update_or_remove_data_file against a JSON map of strings. Each update
 * loads the store, lets a change function modify the value, and then saves it. The change may
 * return nothing, a bool or a Result. A failing Result or a false return prevents any write, and a
 * Result's value is handed back to the caller. With has_entries, an update that empties the map
 * removes the file. Concurrent threads check that the load-change-save cycle is serialised so no
 * insertion is lost.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "json/record.h"
#include "platform/data_file.h"
#include "support/faulty_file_system.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

using Entries = json::StringMap<std::string>;
using test_support::FaultyFileSystem;
using test_support::FsFault;
using test_support::FsOperation;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

constexpr std::string_view kFile = "translation_cache.json";

// These four functions adapt the json record functions to the reader, writer, content-check and
// missing-value shapes that the helpers take. no_entries makes an absent cache read as an empty
// map.
Result<Entries> read_entries(std::string_view text) { return json::read_text<Entries>(text); }
std::string write_entries(const Entries& entries) { return json::write_pretty(entries); }
bool has_entries(const Entries& entries) { return !entries.empty(); }
Entries no_entries() { return {}; }

class DataFileUpdate : public ::testing::Test {
 protected:
  Result<Entries> load() {
    return load_data_file(context_, kFile, read_entries, no_entries, kTranslationCacheWording);
  }

  TempDir root_;
  // The folder is not created here, so updates on a fresh fixture must create it when they save.
  ConfigDirResolver resolver_{root_ / "com.qel.tessary"};
  FaultyFileSystem files_;
  DataFileContext context_{resolver_, files_};
};

TEST_F(DataFileUpdate, ConcurrentWritersLoseNoEntry) {
  constexpr int kThreads = 8;
  constexpr int kInsertions = 50;
  std::vector<std::thread> writers;
  std::vector<std::string> failures(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    // Each thread writes distinct keys of the form t:i, so the final map must hold 8 × 50 = 400
    // entries. Any update lost to an interleaved load and save would lower that count.
    writers.emplace_back([&, t] {
      for (int i = 0; i < kInsertions; ++i) {
        const std::string key = std::to_string(t) + ":" + std::to_string(i);
        Status done = update_data_file(
            context_, kFile, read_entries, no_entries, write_entries,
            [&](Entries& entries) { entries[key] = "entry " + key; }, kTranslationCacheWording);
        // Only the first failure per thread is kept. Each thread writes its own slot, so failures
        // needs no lock.
        if (!done && failures[t].empty()) failures[t] = done.error();
      }
    });
  }
  for (std::thread& w : writers) w.join();
  for (const std::string& failure : failures) EXPECT_EQ(failure, "");
  auto entries = load();
  ASSERT_TRUE(entries) << entries.error();
  EXPECT_EQ(entries->size(), size_t{kThreads * kInsertions});
  // Key 7:49 is the last insertion of the last thread, and checking it spot-checks one stored
  // value.
  EXPECT_EQ(entries->at("7:49"), "entry 7:49");
}

TEST_F(DataFileUpdate, AFailedChangeOrLoadSavesNothing) {
  std::filesystem::create_directories(root_ / "com.qel.tessary");
  write_file(root_ / "com.qel.tessary" / kFile, "{\"a\": \"1\"}");
  Result<int> refused = update_data_file(
      context_, kFile, read_entries, no_entries, write_entries,
      [](Entries& entries) -> Result<int> {
        // The change mutates the entries before failing. The file must still hold the original
        // map, so a mutation alone is never saved.
        entries.clear();
        return make_error("nothing to change");
      });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "nothing to change");
  EXPECT_EQ(read_file(root_ / "com.qel.tessary" / kFile), "{\"a\": \"1\"}");

  // The truncated JSON makes the load fail before the change runs. The error carries the read
  // wording, and column 6 is the end of the six characters written.
  write_file(root_ / "com.qel.tessary" / kFile, "{\"a\": ");
  Status broken = update_data_file(context_, kFile, read_entries, no_entries, write_entries,
                                   [](Entries& entries) { entries.clear(); },
                                   kTranslationCacheWording);
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error(),
            "tessary could not read the local translation cache: EOF while parsing a value at "
            "line 1 column 6");
  // A change that finds nothing to do saves nothing either.
  write_file(root_ / "com.qel.tessary" / kFile, "{}");
  // Returning false means nothing changed, so the update succeeds without a replace. The count
  // covers the whole test, because the two earlier updates also stopped before saving.
  ASSERT_TRUE(update_data_file(context_, kFile, read_entries, no_entries, write_entries,
                               [](Entries&) { return false; }));
  EXPECT_EQ(files_.count(FsOperation::ReplaceFile), 0u);
}

TEST_F(DataFileUpdate, ReturnsTheChangeValueAndRemovesAnEmptiedCache) {
  Result<size_t> added = update_or_remove_data_file(
      context_, kFile, read_entries, no_entries, write_entries, has_entries,
      [](Entries& entries) -> Result<size_t> {
        entries["k"] = "v";
        // The change's value, here a map size of 1, becomes the update's own result.
        return entries.size();
      });
  ASSERT_TRUE(added) << added.error();
  EXPECT_EQ(*added, 1u);
  // The exact comparison pins down write_pretty's output: two-space indentation and no trailing
  // newline.
  EXPECT_EQ(read_file(root_ / "com.qel.tessary" / kFile), "{\n  \"k\": \"v\"\n}");

  Status cleared = update_or_remove_data_file(context_, kFile, read_entries, no_entries,
                                              write_entries, has_entries,
                                              [](Entries& entries) { entries.clear(); });
  ASSERT_TRUE(cleared) << cleared.error();
  EXPECT_FALSE(std::filesystem::exists(root_ / "com.qel.tessary" / kFile));
}

TEST_F(DataFileUpdate, ASaveFailureIsReportedInTheStoreWording) {
  // No file exists, so the load yields an empty map. The fault hits only the final replace, whose
  // error gets the save prefix.
  files_.fail(FsFault{.operation = FsOperation::ReplaceFile, .os_error = ENOSPC});
  Status failed = update_data_file(context_, kFile, read_entries, no_entries, write_entries,
                                   [](Entries& entries) { entries["k"] = "v"; },
                                   kTranslationCacheWording);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(),
            "tessary could not save the local translation cache: No space left on device (os "
            "error 28)");
}

}  // namespace
}  // namespace tessary
