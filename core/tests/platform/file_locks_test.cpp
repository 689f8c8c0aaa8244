/*
 * Checks file_lock, which returns one process-wide mutex per path so that load-modify-save
 * sequences on a file run one at a time. Paths that differ only by doubled separators or "."
 * segments share a mutex, while other paths get their own. The second test uses the real file
 * system to show that holding the lock from read to replace keeps concurrent increments from being
 * lost.
 */
#include "platform/file_locks.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/file_system.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

TEST(FileLock, IsOneMutexPerPath) {
  // Comparing addresses shows that the same mutex object is returned, which is what makes separate
  // callers exclude each other.
  std::mutex& cache = file_lock("/cfg/com.qel.tessary/translation_cache.json");
  EXPECT_EQ(&cache, &file_lock("/cfg/com.qel.tessary/translation_cache.json"));
  // The // and ./ spellings normalise to the first path, while a different file name or parent
  // gives a different mutex.
  EXPECT_EQ(&cache, &file_lock("/cfg//com.qel.tessary/./translation_cache.json"));
  EXPECT_NE(&cache, &file_lock("/cfg/com.qel.tessary/page_translation_cache.json"));
  EXPECT_NE(&cache, &file_lock("/other/com.qel.tessary/translation_cache.json"));
}

// Several writers each load a counter, add one and save it. Without the lock from load to
// save, writers overwrite each other's increments and the total comes out short.
TEST(FileLock, KeepsConcurrentLoadModifySaveFromLosingUpdates) {
  test_support::TempDir dir;
  const auto path = dir / "translation_cache.json";
  FileSystem& files = default_file_system();
  ASSERT_TRUE(files.replace_file_atomically(path, "0"));

  constexpr int kWriters = 8;
  constexpr int kIncrements = 20;
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&] {
      for (int i = 0; i < kIncrements; ++i) {
        // The lock spans the read, the yield and the replace, so no other writer can read the
        // stale value in between.
        std::scoped_lock lock{file_lock(path)};
        auto text = files.read_file(path);
        ASSERT_TRUE(text) << text.error();
        const int value = std::stoi(*text);
        // Yielding between read and write widens the window in which unlocked writers would
        // interleave.
        std::this_thread::yield();
        ASSERT_TRUE(files.replace_file_atomically(path, std::to_string(value + 1)));
      }
    });
  }
  for (auto& writer : writers) writer.join();

  // 8 writers × 20 increments gives 160 only if no increment was overwritten.
  EXPECT_EQ(test_support::read_file(path), std::to_string(kWriters * kIncrements));
  EXPECT_EQ(test_support::list_names(dir.path()),
            std::vector<std::string>{"translation_cache.json"});
}

}  // namespace
}  // namespace tessary
