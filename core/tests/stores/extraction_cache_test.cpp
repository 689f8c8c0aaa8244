/*
 * Exercises the per-document PDF extraction cache through a fixture that owns a temporary config
 * folder, a file system that can inject faults and records its calls, and a fixed clock. Pages are
 * stored under keys of the form document|version|page. Storing pages for one version drops that
 * document's other versions, and reads select one version's pages in page order. The status query
 * counts cached pages and judges completeness against a total. The last tests pin the exact
 * wording of a read error and a save error, and show that either one leaves the old file in place.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "json/record.h"
#include "platform/clock.h"
#include "records/caches.h"
#include "stores/extraction_cache.h"
#include "support/faulty_file_system.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

using test_support::FaultyFileSystem;
using test_support::FsFault;
using test_support::FsOperation;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

// Every field depends only on page and source, so two calls with the same arguments build equal
// payloads; the comparison at the end of the restore test relies on this.
CachedPdfExtractionPagePayload payload(uint32_t page, std::string source = "text") {
  return CachedPdfExtractionPagePayload{
      .page = page,
      .paragraphs = {CachedPdfParagraphRecord{
          .pid = "p" + std::to_string(page),
          .page = page,
          .source = std::move(source),
          .rects = {RectRecord{.page = page, .x = 1.5, .y = 2, .w = 30.25, .h = 12}}}},
      .watermarks = {"DRAFT"}};
}

class ExtractionCache : public ::testing::Test {
 protected:
  // Wraps cache_pdf_extraction_pages with one default payload per page number, in the order given;
  // an empty list reaches the store as an empty vector.
  Status cache(std::string_view doc, std::string_view version, std::vector<uint32_t> pages) {
    std::vector<CachedPdfExtractionPagePayload> payloads;
    for (uint32_t page : pages) payloads.push_back(payload(page));
    return cache_pdf_extraction_pages(context_, clock_, doc, version, payloads);
  }
  // Sorted so tests can compare against a fixed list; a failed load is recorded as a test failure
  // and yields an empty list.
  std::vector<std::string> keys() {
    auto loaded = load_pdf_extraction_cache(context_);
    EXPECT_TRUE(loaded) << loaded.error();
    std::vector<std::string> keys;
    if (loaded) {
      for (const auto& [key, page] : loaded->entries) keys.push_back(key);
    }
    std::sort(keys.begin(), keys.end());
    return keys;
  }
  // Always asks about document "doc" and keeps only the page number of each answered payload.
  std::vector<uint32_t> pages_of(std::string_view version,
                                 const std::optional<std::vector<uint32_t>>& wanted) {
    auto answer = get_cached_pdf_extraction_pages(context_, "doc", version, wanted);
    EXPECT_TRUE(answer) << answer.error();
    std::vector<uint32_t> pages;
    if (answer) {
      for (const auto& page : *answer) pages.push_back(page.page);
    }
    return pages;
  }
  std::filesystem::path path() const { return folder_ / "pdf_extraction_cache.json"; }

  // Members are declared in dependency order: folder_ needs root_, the resolver needs folder_, and
  // the context needs both the resolver and the file system.
  TempDir root_;
  std::filesystem::path folder_ = root_ / "com.qel.tessary";
  ConfigDirResolver resolver_{folder_};
  FaultyFileSystem files_;
  DataFileContext context_{resolver_, files_};
  // Stores stamp cached_at from this clock, so stored times are predictable: 1700000000 plus
  // whatever advance adds.
  FixedClock clock_{Timestamp{1700000000, 0}};
};

TEST_F(ExtractionCache, StoringAnotherVersionDropsTheDocumentsOtherVersionsOnly) {
  std::vector<uint32_t> forty(40);
  for (uint32_t i = 0; i < 40; ++i) forty[i] = i + 1;
  ASSERT_TRUE(cache("doc", "1", forty).ok());
  ASSERT_TRUE(cache("doc", "10", {1}).ok());  // "1" and "10" are different versions
  ASSERT_TRUE(cache("do", "1", {1}).ok());
  ASSERT_TRUE(cache("docx", "1", {1}).ok());
  // Keys compare the whole document part, so "do" and "docx" keep their entries beside "doc", and
  // three keys remain: doc|10|1, do|1|1 and docx|1|1.
  EXPECT_EQ(keys().size(), 3u) << "version 10 replaced the forty pages of version 1";

  ASSERT_TRUE(cache("doc", "2", {3}).ok());
  // The expected keys are in byte order: 'x' (0x78) sorts before '|' (0x7C), putting docx| first,
  // and 'c' (0x63) before '|' puts doc| ahead of do|.
  EXPECT_EQ(keys(), (std::vector<std::string>{"docx|1|1", "doc|2|3", "do|1|1"}));
}

TEST_F(ExtractionCache, AnEmptyListTouchesNoFile) {
  ASSERT_TRUE(cache("doc", "1", {}).ok());
  // Not even a read happens for an empty list.
  EXPECT_TRUE(files_.calls().empty());
  ASSERT_TRUE(cache("doc", "1", {1}).ok());
  const std::string before = read_file(path());
  // An empty list for a new version does not drop version 1, although a non-empty one would.
  ASSERT_TRUE(cache("doc", "2", {}).ok());
  EXPECT_EQ(read_file(path()), before) << "other versions stay";
}

TEST_F(ExtractionCache, TheLaterPayloadOfAPageWinsAndARestoreRenewsItsTime) {
  // Two payloads for page 5 in one call land on the same key, and the later one overwrites the
  // earlier.
  std::vector<CachedPdfExtractionPagePayload> payloads = {payload(5, "first"), payload(5, "second")};
  ASSERT_TRUE(cache_pdf_extraction_pages(context_, clock_, "doc", "1", payloads).ok());
  clock_.advance(std::chrono::seconds(90));
  // Ninety seconds later a single-page store replaces the entry and stamps 1700000000 + 90 =
  // 1700000090.
  ASSERT_TRUE(cache_pdf_extraction_page(context_, clock_, "doc", "1", payload(5, "third")).ok());
  auto loaded = load_pdf_extraction_cache(context_);
  ASSERT_TRUE(loaded) << loaded.error();
  ASSERT_EQ(loaded->entries.size(), 1u);
  const CachedPdfExtractionPageRecord& page = loaded->entries.at("doc|1|5");
  EXPECT_EQ(page.paragraphs.at(0).source, "third");
  EXPECT_EQ(page.cached_at, (Timestamp{1700000090, 0}));

  auto answer = get_cached_pdf_extraction_pages(context_, "doc", "1", std::nullopt);
  ASSERT_TRUE(answer) << answer.error();
  // The answer compares equal to a freshly built payload, so the stored time does not reach the
  // reader.
  EXPECT_EQ(*answer, std::vector<CachedPdfExtractionPagePayload>{payload(5, "third")});
}

TEST_F(ExtractionCache, ReadingSelectsTheVersionsPagesInPageOrder) {
  ASSERT_TRUE(cache("doc", "1", {7, 3, 2, 11}).ok());
  // Stored as 7, 3, 2, 11 but read back sorted by page.
  EXPECT_EQ(pages_of("1", std::nullopt), (std::vector<uint32_t>{2, 3, 7, 11}));
  // Duplicates in the wanted list count once, the uncached page 5 is skipped, and the answer
  // follows page order rather than request order.
  EXPECT_EQ(pages_of("1", std::vector<uint32_t>{7, 2, 7, 5}), (std::vector<uint32_t>{2, 7}));
  // An empty wanted list selects nothing, while nullopt selects every page.
  EXPECT_EQ(pages_of("1", std::vector<uint32_t>{}), (std::vector<uint32_t>{}));
  EXPECT_EQ(pages_of("9", std::nullopt), (std::vector<uint32_t>{}));
}

// Expected count and completeness for cached pages 1, 2, 3 and 7 measured against total_pages.
struct StatusCase {
  uint32_t total_pages;
  uint64_t count;
  bool complete;
};

class ExtractionStatus : public ExtractionCache, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(ExtractionStatus, CountsEveryPageAndIsCompleteForOneToTotal) {
  ASSERT_TRUE(cache("doc", "1", {1, 2, 3, 7}).ok());
  auto status = get_cached_pdf_extraction_status(context_, "doc", "1", GetParam().total_pages);
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(status->cached_page_count, GetParam().count) << "total " << GetParam().total_pages;
  EXPECT_EQ(status->is_complete, GetParam().complete) << "total " << GetParam().total_pages;
}

// Totals 2 and 3 are complete because pages 1 to 3 are cached. Total 4 lacks page 4, total 0 is
// never complete, and the largest uint32 total is incomplete rather than wrapping. The count stays
// 4 throughout because page 7 counts even above the total.
INSTANTIATE_TEST_SUITE_P(Totals, ExtractionStatus,
                         ::testing::Values(StatusCase{3, 4, true}, StatusCase{4, 4, false},
                                           StatusCase{0, 4, false}, StatusCase{2, 4, true},
                                           StatusCase{4294967295u, 4, false}));

TEST_F(ExtractionCache, StatusOfADocumentWithoutPagesAndOfAnUnreadableFile) {
  auto none = get_cached_pdf_extraction_status(context_, "doc", "1", 3);
  ASSERT_TRUE(none) << none.error();
  // With no file at all, the status reports zero pages and is not complete.
  EXPECT_EQ(none->cached_page_count, 0u);
  EXPECT_FALSE(none->is_complete);

  std::filesystem::create_directories(folder_);
  // A file without an entries field fails both the status query and a store. The store reports the
  // read wording because it loads before it saves.
  write_file(path(), "{}");
  EXPECT_EQ(get_cached_pdf_extraction_status(context_, "doc", "1", 3).error(),
            "tessary could not read the local extraction cache: missing field `entries` at line 1 "
            "column 2");
  EXPECT_EQ(cache("doc", "1", {1}).error(),
            "tessary could not read the local extraction cache: missing field `entries` at line 1 "
            "column 2");
  // The failed store left the file untouched.
  EXPECT_EQ(read_file(path()), "{}");
}

TEST_F(ExtractionCache, AFailedSaveKeepsTheOldFileAndItsOtherVersions) {
  ASSERT_TRUE(cache("doc", "1", {1, 2}).ok());
  // Only the replace operation is made to fail, with ENOSPC.
  files_.fail(FsFault{.operation = FsOperation::ReplaceFile, .os_error = ENOSPC});
  EXPECT_EQ(cache("doc", "2", {1}).error(),
            "tessary could not save the local extraction cache: No space left on device (os "
            "error 28)");
  files_.clear_faults();
  // Storing version 2 would have dropped version 1, but the save failed, so both version-1 keys
  // remain.
  EXPECT_EQ(keys(), (std::vector<std::string>{"doc|1|1", "doc|1|2"}));
}

}  // namespace
}  // namespace tessary
