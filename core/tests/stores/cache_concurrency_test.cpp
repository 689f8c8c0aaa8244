// Writers of one cache file on many threads at once, as translation tasks and a clearing command
// meet in the program: nothing stored is lost, and nothing stored before a clear survives it.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "stores/cache_summary.h"
#include "stores/page_cache.h"
#include "stores/sentence_cache.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

using test_support::TempDir;

constexpr int kWriters = 8;
constexpr int kStoresPerWriter = 24;

// Numbers every write of one data file in the order the writes happen. Writers hold the file's
// lock while they save, so these numbers order the load-modify-save rounds themselves.
class SequencedFileSystem final : public FileSystem {
 public:
  explicit SequencedFileSystem(std::string_view watched) : watched_(watched) {}

  // The numbers of the writes made on one thread, in its order.
  std::vector<uint64_t> writes_of(std::thread::id thread) const {
    std::scoped_lock guard{mutex_};
    auto found = writes_.find(thread);
    return found == writes_.end() ? std::vector<uint64_t>{} : found->second;
  }

  bool exists(const std::filesystem::path& path) override { return inner_.exists(path); }
  Result<bool> probe(const std::filesystem::path& path) override { return inner_.probe(path); }
  Result<uint64_t> file_size(const std::filesystem::path& path) override {
    return inner_.file_size(path);
  }
  Result<std::string> read_file(const std::filesystem::path& path) override {
    return inner_.read_file(path);
  }
  Status create_dir_all(const std::filesystem::path& path) override {
    return inner_.create_dir_all(path);
  }
  Status copy_file(const std::filesystem::path& from, const std::filesystem::path& to) override {
    return inner_.copy_file(from, to);
  }
  Status replace_file_atomically(const std::filesystem::path& path,
                                 std::string_view contents) override {
    note(path);
    return inner_.replace_file_atomically(path, contents);
  }
  Result<RemoveOutcome> remove_file(const std::filesystem::path& path) override {
    note(path);
    return inner_.remove_file(path);
  }

 private:
  void note(const std::filesystem::path& path) {
    if (path.filename() != watched_) return;
    std::scoped_lock guard{mutex_};
    writes_[std::this_thread::get_id()].push_back(next_++);
  }

  FileSystem& inner_ = default_file_system();
  std::string watched_;
  mutable std::mutex mutex_;
  std::map<std::thread::id, std::vector<uint64_t>> writes_;
  uint64_t next_ = 0;
};

// Runs `store(writer, i)` kStoresPerWriter times on each of kWriters threads and `clear` on
// another once a quarter of the stores are done. Each store must write the file once. Returns,
// per writer and store, whether that store's write came after the clear's.
template <class Store, class Clear>
std::vector<std::vector<bool>> race(SequencedFileSystem& files, Store store, Clear clear) {
  std::atomic<int> done{0};
  // Started first, so no thread of the race can inherit the id of one that already ended.
  std::thread::id clear_id;
  std::thread clearer([&] {
    clear_id = std::this_thread::get_id();
    while (done.load() < kWriters * kStoresPerWriter / 4) std::this_thread::yield();
    clear();
  });
  std::vector<std::thread::id> writer_ids(kWriters);
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w) {
    threads.emplace_back([&, w] {
      writer_ids[w] = std::this_thread::get_id();
      for (int i = 0; i < kStoresPerWriter; ++i) {
        store(w, i);
        ++done;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  clearer.join();

  const std::vector<uint64_t> clear_writes = files.writes_of(clear_id);
  EXPECT_EQ(clear_writes.size(), 1u) << "the clear removed something, so it wrote once";
  const uint64_t cleared_at = clear_writes.empty() ? 0 : clear_writes.front();
  std::vector<std::vector<bool>> after(kWriters);
  for (int w = 0; w < kWriters; ++w) {
    const std::vector<uint64_t> writes = files.writes_of(writer_ids[w]);
    EXPECT_EQ(writes.size(), size_t{kStoresPerWriter}) << "writer " << w;
    for (uint64_t n : writes) after[w].push_back(n > cleared_at);
  }
  return after;
}

class CacheConcurrency : public ::testing::Test {
 protected:
  TempDir root_;
  ConfigDirResolver resolver_{root_ / "com.qel.tessary"};
};

TEST_F(CacheConcurrency, SentenceStoresRacingAClearKeepExactlyWhatCameAfterIt) {
  SequencedFileSystem files(kSentenceCacheFile);
  const DataFileContext context{resolver_, files};
  // Book A in German is cleared; its French and book B stay.
  auto key = [](std::string_view book, int w, int i, std::string_view language) {
    return sentence_cache_key(std::string(book) + ":p1:" + std::to_string(w) + "-" + std::to_string(i),
                              "text", language);
  };
  std::set<std::string> expected;
  std::vector<SentenceCacheEntry> seed;
  for (int i = 0; i < 5; ++i) {
    seed.push_back({key("A", -1, i, "de"), "old"});
    seed.push_back({key("A", -1, i, "fr"), "old"});
    seed.push_back({key("B", -1, i, "de"), "old"});
    expected.insert(key("A", -1, i, "fr"));
    expected.insert(key("B", -1, i, "de"));
  }
  ASSERT_TRUE(store_sentence_translations(context, seed).ok());

  Status cleared;
  std::vector<std::string> failures(kWriters);
  auto after = race(
      files,
      [&](int w, int i) {
        const std::vector<SentenceCacheEntry> one = {{key(i % 2 ? "B" : "A", w, i, "de"), "new"}};
        if (Status s = store_sentence_translations(context, one); !s) failures[w] = s.error();
      },
      [&] { cleared = clear_cached_book_language_translations(context, "A", "de"); });
  ASSERT_TRUE(cleared.ok()) << cleared.error();
  for (const std::string& failure : failures) EXPECT_EQ(failure, "");

  for (int w = 0; w < kWriters; ++w) {
    for (int i = 0; i < kStoresPerWriter; ++i) {
      if (i % 2 || after[w][i]) expected.insert(key(i % 2 ? "B" : "A", w, i, "de"));
    }
  }
  auto cache = load_translation_cache(context);
  ASSERT_TRUE(cache) << cache.error();
  std::set<std::string> stored;
  for (const auto& [k, v] : cache->entries()) stored.insert(k);
  EXPECT_EQ(stored, expected);
}

TEST_F(CacheConcurrency, PageStoresRacingADocumentClearKeepExactlyWhatCameAfterIt) {
  SequencedFileSystem files(kPageCacheFile);
  const DataFileContext context{resolver_, files};
  auto entry_key = [](std::string_view doc, int w, int i) {
    const uint32_t page = static_cast<uint32_t>(w * 1000 + i + 1);
    return std::pair{page_cache_key({.doc_id = doc, .preset_identity = "p1", .model = "m",
                                     .language_code = "de"},
                                    page, "h"),
                     CachedPageTranslation{.page = page, .translated_text = "t", .source_hash = "h",
                                           .provider_id = "p1", .model = "m", .language = "de",
                                           .prompt_version = "page-v1", .cached_at = {}}};
  };
  std::set<std::string> expected;
  for (const char* doc : {"A", "B"}) {
    auto [k, e] = entry_key(doc, 99, 0);
    ASSERT_TRUE(store_page_translation(context, k, e).ok());
    if (std::string_view(doc) == "B") expected.insert(k);
  }
  const PresetIdentityResolver resolve = [](std::string_view id) { return std::string(id); };

  Status cleared;
  auto after = race(
      files,
      [&](int w, int i) {
        auto [k, e] = entry_key(i % 2 ? "B" : "A", w, i);
        EXPECT_TRUE(store_page_translation(context, k, e).ok());
      },
      [&] {
        cleared = clear_document_page_translations(
            context, resolve,
            {.preset_id = "p1", .model = "m", .language_code = "de", .doc_id = "A"});
      });
  ASSERT_TRUE(cleared.ok()) << cleared.error();

  for (int w = 0; w < kWriters; ++w) {
    for (int i = 0; i < kStoresPerWriter; ++i) {
      if (i % 2 || after[w][i]) expected.insert(entry_key(i % 2 ? "B" : "A", w, i).first);
    }
  }
  auto cache = load_page_translation_cache(context);
  ASSERT_TRUE(cache) << cache.error();
  std::set<std::string> stored;
  for (const auto& [k, v] : cache->entries) stored.insert(k);
  EXPECT_EQ(stored, expected);
}

}  // namespace
}  // namespace tessary
