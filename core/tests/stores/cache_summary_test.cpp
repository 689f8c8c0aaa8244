/*
 * Tests the translation-cache summary and clearing commands: how sentence keys are taken apart for
 * their page and language, how summarize_translation_caches counts distinct pages per book and
 * language from the sentence and page caches and orders the books, and how the file commands read,
 * rewrite or remove the cache files. The parsing and summary tests work on in-memory maps. The
 * CacheFiles fixture writes real files into a temporary folder through a FaultyFileSystem, which
 * counts operations and can fail chosen ones with a given OS error, so tests can check both what
 * was written and where a failing command stops.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "json/record.h"
#include "records/library.h"
#include "records/replies.h"
#include "stores/cache_summary.h"
#include "stores/page_cache.h"
#include "stores/sentence_cache.h"
#include "support/faulty_file_system.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

using test_support::FaultyFileSystem;
using test_support::FsFault;
using test_support::FsOperation;
using test_support::TempDir;
using test_support::write_file;

// --- taking sentence keys apart ---------------------------------------------------------------

struct PageCase {
  // The whole sentence-cache key; page is empty when sentence_key_page should reject it.
  std::string_view key;
  std::optional<uint32_t> page;
};

class SentenceKeyPage : public ::testing::TestWithParam<PageCase> {};

// The page is the decimal after ":p" in the key's second '|' part. A leading '+' is accepted, and
// the digits must end at a ':' or at the end of that part.
TEST_P(SentenceKeyPage, ReadsTheNumberAfterTheFirstColonP) {
  EXPECT_EQ(sentence_key_page(GetParam().key), GetParam().page) << GetParam().key;
}

// The cases mark the edges: 4294967295 is the largest uint32 and parses, while 4294967296
// overflows and is rejected. An empty number, a lone '+', a minus sign, trailing letters, a part
// with no ":p", an empty part and a key with no '|' all give nullopt.
INSTANTIATE_TEST_SUITE_P(
    Keys, SentenceKeyPage,
    ::testing::Values(PageCase{"d|d:p12:9f3c|h|de|sentence-v1", 12u},
                      PageCase{"d|d:p+12:9f3c|h|de|sentence-v1", 12u},
                      PageCase{"d|d:p12|h|de|sentence-v1", 12u},  // ends right after the number
                      PageCase{"d|d:p0:x|h|de|sentence-v1", 0u},
                      PageCase{"d|d:p4294967295:x|h|de|sentence-v1", 4294967295u},
                      PageCase{"d|d:p4294967296:x|h|de|sentence-v1", std::nullopt},
                      PageCase{"d|d:p:x|h|de|sentence-v1", std::nullopt},
                      PageCase{"d|d:p+:x|h|de|sentence-v1", std::nullopt},
                      PageCase{"d|d:p-3:x|h|de|sentence-v1", std::nullopt},
                      PageCase{"d|d:p12a:x|h|de|sentence-v1", std::nullopt},
                      PageCase{"epub|epub:7|h|de|sentence-v1", std::nullopt},
                      PageCase{"d||h|de|sentence-v1", std::nullopt},
                      PageCase{"d:p3", std::nullopt}));  // no second part at all

// is_de is whether the key should count as a German sentence key.
struct LanguageCase {
  std::string_view key;
  bool is_de = false;
};

class SentenceKeyLanguage : public ::testing::TestWithParam<LanguageCase> {};

// Only keys of five or seven '|' parts match, with the language fourth or sixth respectively and
// "sentence-v1" last. The language match is case-sensitive, so "DE" does not count as "de".
TEST_P(SentenceKeyLanguage, MatchesTheFiveAndSevenPartForms) {
  EXPECT_EQ(is_sentence_key_for_language(GetParam().key, "de"), GetParam().is_de) << GetParam().key;
}

INSTANTIATE_TEST_SUITE_P(Keys, SentenceKeyLanguage,
                         ::testing::Values(LanguageCase{"d|s|h|de|sentence-v1", true},
                                           LanguageCase{"d|s|h|x|y|de|sentence-v1", true},
                                           LanguageCase{"d|s|h|fr|sentence-v1", false},
                                           LanguageCase{"d|s|h|DE|sentence-v1", false},
                                           LanguageCase{"d|s|h|de|sentence-v2", false},
                                           LanguageCase{"d|s|x|h|de|sentence-v1", false},  // six parts
                                           LanguageCase{"d|s|h|de|x|y|sentence-v1", false}));

// --- the summary of loaded caches -------------------------------------------------------------

RecentBook recent(std::string id, std::string title, std::string file_type) {
  // Builds a recent-list entry holding only the fields the summary reads.
  RecentBook book;
  book.id = std::move(id);
  book.title = std::move(title);
  book.file_type = std::move(file_type);
  return book;
}

// A page-cache entry whose page and language vary; the other fields are fixed and do not affect
// the summary.
CachedPageTranslation page_entry(uint32_t page, std::string language) {
  return CachedPageTranslation{.page = page, .translated_text = "t", .source_hash = "h",
                               .provider_id = "p", .model = "m", .language = std::move(language),
                               .prompt_version = "page-v1", .cached_at = {}};
}

// Runs the summary with 42 as the total size and encodes it, so tests compare the exact reply
// JSON, key order included.
std::string summary_json(const json::StringMap<std::string>& sentences,
                         const json::StringMap<CachedPageTranslation>& pages,
                         const CacheSummaryLibrary& library = {}) {
  return encode_translation_cache_summary_reply(summarize_translation_caches(
      42, SentenceCache(CachedTranslations{sentences}), PageTranslationCache{pages}, library));
}

// For book b the de pages are 12, 13 and 15 from sentence keys plus 12 and 3 from page keys,
// giving the distinct set {3, 12, 13, 15} of 4. Unlike the clearing command, the summary ignores
// the last part, so sentence-v0 counts. Page keys of five, seven and eight parts are all read.
// Keys with an empty document id or no page are skipped.
TEST(CacheSummary, CountsDistinctPagesPerBookAndLanguageFromBothCaches) {
  const json::StringMap<std::string> sentences = {
      {"b|b:p12:a|h|de|sentence-v1", "x"},
      {"b|b:p12:b|h|de|sentence-v1", "x"},         // the same page again
      {"b|b:p13:a|h|x|y|de|sentence-v1", "x"},     // seven parts count too
      {"b|b:p14:a|x|h|de|sentence-v1", "x"},       // six parts: not counted
      {"b|b:p15:a|h|de|sentence-v0", "x"},         // the last part plays no role
      {"b|b:p16:a|h|DE|sentence-v1", "x"},
      {"epub|epub:7|h|de|sentence-v1", "x"},        // no page: never counted
      {"|x:p1:a|h|de|sentence-v1", "x"}};           // no document id
  const json::StringMap<CachedPageTranslation> pages = {
      {"b|12|h|p|m|de|page-v1", page_entry(12, "de")},  // counted once with the sentences
      {"b|3|h|de|page-v1", page_entry(3, "de")},
      {"b|5|h|p|reasoning=high|m|fr|page-v1", page_entry(5, "fr")},
      {"|5|h|de|page-v1", page_entry(5, "de")}};
  // With no library, the title falls back to "Book b" and fileType is null. Languages appear in
  // byte order, so "DE" comes before "de". fr comes from the page cache alone and is the only one
  // marked isLegacyOnly.
  EXPECT_EQ(summary_json(sentences, pages),
            R"({"totalCacheSizeBytes":42,"books":[{"docId":"b","title":"Book b","fileType":null,)"
            R"("languages":[{"languageCode":"DE","cachedPageCount":1,"isLegacyOnly":false},)"
            R"({"languageCode":"de","cachedPageCount":4,"isLegacyOnly":false},)"
            R"({"languageCode":"fr","cachedPageCount":1,"isLegacyOnly":true}]}]})");
}

// Every id is cached at page 1 in German, so only the library decides the order. "other" is listed
// but has no cached pages, so it is left out.
TEST(CacheSummary, OrdersListedBooksByPlaceThenTheOthersByLowerCasedTitle) {
  json::StringMap<CachedPageTranslation> pages;
  for (std::string_view id : {"listed0", "listed3", "alpha", "beta", "gamma", "known", "twice"}) {
    pages.emplace(std::string(id) + "|1|h|de|page-v1", page_entry(1, "de"));
  }
  // "twice" is listed at places 1 and 4, and the expected order shows the later entry setting both
  // its data and its place after listed3.
  CacheSummaryLibrary library;
  library.recent_books = {recent("listed0", "Zeta", "pdf"), recent("twice", "First", "pdf"),
                          recent("other", "Not cached", "pdf"), recent("listed3", "", "epub"),
                          recent("twice", "Second", "epub")};
  library.remembered_titles = {{"alpha", {"alpha"}}, {"beta", {"Beta"}}, {"gamma", {"gamma"}},
                               {"listed3", {"Remembered"}}};
  const TranslationCacheSummary summary = summarize_translation_caches(
      0, SentenceCache(), PageTranslationCache{pages}, library);
  std::vector<std::string> order;
  for (const CachedBookSummary& book : summary.books) {
    order.push_back(book.doc_id + "=" + book.title + "/" + book.file_type.value_or("null"));
  }
  // The later entry of "twice" decides; a listed empty title is kept; "Book known" sorts
  // between "Beta" and "gamma" once lower-cased.
  EXPECT_EQ(order, (std::vector<std::string>{"listed0=Zeta/pdf", "listed3=/epub",
                                             "twice=Second/epub", "alpha=alpha/null",
                                             "beta=Beta/null", "known=Book known/null",
                                             "gamma=gamma/null"}));
}

// Sorting compares the lower-cased titles as bytes, not by locale.
TEST(CacheSummary, LowerCasesTitlesBeyondAscii) {
  json::StringMap<CachedPageTranslation> pages = {{"x|1|h|de|page-v1", page_entry(1, "de")},
                                                  {"y|1|h|de|page-v1", page_entry(1, "de")}};
  CacheSummaryLibrary library;
  // "Ärger" lower-cases to "ärger" (0xC3 0xA4), which sorts after "zebra".
  library.remembered_titles = {{"x", {"\u00C4rger"}}, {"y", {"zebra"}}};
  const auto summary = summarize_translation_caches(0, SentenceCache(),
                                                    PageTranslationCache{pages}, library);
  ASSERT_EQ(summary.books.size(), 2u);
  EXPECT_EQ(summary.books[0].doc_id, "y");
}

// --- the commands on files --------------------------------------------------------------------

class CacheFiles : public ::testing::Test {
 protected:
  // Every cache file lives directly in the config folder that the resolver is given.
  std::filesystem::path file(std::string_view name) const { return folder_ / name; }
  // Creates the folder first, because a fresh TempDir does not contain it.
  void write(std::string_view name, std::string_view text) {
    std::filesystem::create_directories(folder_);
    write_file(file(name), text);
  }
  void write_sentences(const json::StringMap<std::string>& entries) {
    write(kSentenceCacheFile, serialize_cached_translations_pretty(CachedTranslations{entries}));
  }
  void write_pages(const json::StringMap<CachedPageTranslation>& entries) {
    write(kPageCacheFile, serialize_page_translation_cache_pretty(PageTranslationCache{entries}));
  }
  // Folds errors into the returned text, so one EXPECT_EQ checks a failure message or the reply.
  std::string summary() {
    auto answer = get_translation_cache_summary(context_);
    if (!answer) return "error: " + answer.error();
    return encode_translation_cache_summary_reply(std::move(answer).value());
  }

  TempDir root_;
  std::filesystem::path folder_ = root_ / "com.qel.tessary";
  ConfigDirResolver resolver_{folder_};
  FaultyFileSystem files_;
  DataFileContext context_{resolver_, files_};
};

// With no files, the size is 0 and the book list is empty, not an error.
TEST_F(CacheFiles, SummaryOfNoFilesIsEmpty) {
  EXPECT_EQ(summary(), R"({"totalCacheSizeBytes":0,"books":[]})");
}

// The size is the sum of the two cache files only; the PDF extraction file is not counted. A
// malformed recent list and title file are skipped, which is why the book shows as "Book b" with a
// null type. Pages 1 and 2 come from different caches, giving 2. No file is replaced, so the
// summary writes nothing.
TEST_F(CacheFiles, SummaryAddsBothFileSizesAndIgnoresAnUnreadableLibrary) {
  write_sentences({{"b|b:p1:a|h|de|sentence-v1", "x"}});
  write_pages({{"b|2|h|de|page-v1", page_entry(2, "de")}});
  write("recent_books.json", "{");
  write("cached_book_metadata.json", "[]");
  write("pdf_extraction_cache.json", "not counted");
  const auto size = std::filesystem::file_size(file(kSentenceCacheFile)) +
                    std::filesystem::file_size(file(kPageCacheFile));
  EXPECT_EQ(summary(), R"({"totalCacheSizeBytes":)" + std::to_string(size) +
                           R"(,"books":[{"docId":"b","title":"Book b","fileType":null,)"
                           R"("languages":[{"languageCode":"de","cachedPageCount":2,"isLegacyOnly":false}]}]})");
  EXPECT_EQ(files_.count(FsOperation::ReplaceFile), 0u);
}

// A cache missing its entries field fails with a prefixed parse message, while a failing size
// query passes the OS error through in "(os error N)" form.
TEST_F(CacheFiles, SummaryFailsOnAnUnreadableCacheOrSize) {
  write(kPageCacheFile, "{}");
  EXPECT_EQ(summary(), "error: tessary could not read the local translation cache: missing "
                       "field `entries` at line 1 column 2");
  files_.fail(FsFault{.operation = FsOperation::FileSize, .os_error = EACCES});
  EXPECT_EQ(summary(), "error: Permission denied (os error 13)");
}

// Clearing b in de removes only sentence-v1 keys of five or seven parts and page keys of that book
// and language, whatever the provider fields. The expected survivors show what stays: sentence-v0,
// six parts, fr and book c.
TEST_F(CacheFiles, ClearingABookLanguageTakesBothCachesOfThatLanguageOnly) {
  write_sentences({{"b|b:p1:a|h|de|sentence-v1", "x"},
                   {"b|b:p1:a|h|x|y|de|sentence-v1", "x"},
                   {"b|b:p1:a|h|fr|sentence-v1", "x"},
                   {"b|b:p1:a|h|de|sentence-v0", "x"},
                   {"b|b|p1:a|h|de|sentence-v1", "x"},  // six parts
                   {"c|c:p1:a|h|de|sentence-v1", "x"}});
  write_pages({{"b|1|h|p|m|de|page-v1", page_entry(1, "de")},
               {"b|1|h|p|reasoning=high|m|de|page-v1", page_entry(1, "de")},
               {"b|2|h|de|page-v1", page_entry(2, "de")},
               {"b|1|h|p|m|fr|page-v1", page_entry(1, "fr")},
               {"c|1|h|p|m|de|page-v1", page_entry(1, "de")}});
  ASSERT_TRUE(clear_cached_book_language_translations(context_, "b", "de").ok());

  auto sentences = load_translation_cache(context_);
  ASSERT_TRUE(sentences) << sentences.error();
  EXPECT_EQ(sentences->entries(), (json::StringMap<std::string>{
                                      {"b|b:p1:a|h|fr|sentence-v1", "x"},
                                      {"b|b:p1:a|h|de|sentence-v0", "x"},
                                      {"b|b|p1:a|h|de|sentence-v1", "x"},
                                      {"c|c:p1:a|h|de|sentence-v1", "x"}}));
  auto pages = load_page_translation_cache(context_);
  ASSERT_TRUE(pages) << pages.error();
  EXPECT_EQ(pages->entries.size(), 2u);
  EXPECT_TRUE(pages->entries.contains("b|1|h|p|m|fr|page-v1"));
  EXPECT_TRUE(pages->entries.contains("c|1|h|p|m|de|page-v1"));
}

// An empty book id matches nothing, even entries whose own id is empty, and when nothing is
// removed neither file is rewritten.
TEST_F(CacheFiles, ClearingWithAnEmptyBookOrNothingToRemoveKeepsTheFilesAndRemovesEmptyOnes) {
  write_sentences({{"|s:p1|h|de|sentence-v1", "x"}});
  write_pages({{"|1|h|de|page-v1", page_entry(1, "de")}});
  ASSERT_TRUE(clear_cached_book_language_translations(context_, "", "de").ok());
  ASSERT_TRUE(clear_cached_book_language_translations(context_, "b", "de").ok());
  EXPECT_EQ(files_.count(FsOperation::ReplaceFile), 0u);
  auto sentences = load_translation_cache(context_);
  ASSERT_TRUE(sentences) << sentences.error();
  EXPECT_EQ(sentences->entries().size(), 1u);
  auto pages = load_page_translation_cache(context_);
  ASSERT_TRUE(pages) << pages.error();
  EXPECT_EQ(pages->entries.size(), 1u);

  // Files without entries go, though nothing was removed from them.
  write(kSentenceCacheFile, R"({"entries":{}})");
  write(kPageCacheFile, R"({"entries":{}})");
  // The empty book still removes nothing, but files whose entries map is already empty are removed
  // rather than kept.
  ASSERT_TRUE(clear_cached_book_language_translations(context_, "", "de").ok());
  EXPECT_FALSE(std::filesystem::exists(file(kSentenceCacheFile)));
  EXPECT_FALSE(std::filesystem::exists(file(kPageCacheFile)));
}

// The sentence cache is handled before the page cache, and its change is not undone when reading
// the page cache fails afterwards.
TEST_F(CacheFiles, ClearingABookLanguageEmptiesFilesAndStopsAtAPageCacheFailure) {
  write_sentences({{"b|b:p1:a|h|de|sentence-v1", "x"}});
  write(kPageCacheFile, "{}");
  EXPECT_EQ(clear_cached_book_language_translations(context_, "b", "de").error(),
            "tessary could not read the local translation cache: missing field `entries` at "
            "line 1 column 2");
  // The sentence cache stays cleared: its last entry took the file.
  EXPECT_FALSE(std::filesystem::exists(file(kSentenceCacheFile)));
}

// The first call runs on a missing folder and must still succeed. The second must remove the page,
// sentence and metadata files while leaving the PDF extraction cache and the recent list in place.
TEST_F(CacheFiles, ClearingAllRemovesThreeFilesAndNothingElse) {
  ASSERT_TRUE(clear_all_translation_cache(context_).ok());
  for (std::string_view name : {"page_translation_cache.json", "translation_cache.json",
                                "cached_book_metadata.json", "pdf_extraction_cache.json",
                                "recent_books.json"}) {
    write(name, "{}");
  }
  ASSERT_TRUE(clear_all_translation_cache(context_).ok());
  EXPECT_EQ(test_support::list_names(folder_),
            (std::vector<std::string>{"pdf_extraction_cache.json", "recent_books.json"}));
}

// The fault matches both cache file names, since each contains that text, so the first removal
// attempted fails. The command returns that error and stops, and the sentence cache is still on
// disk.
TEST_F(CacheFiles, ClearingAllStopsAtTheFirstFileThatCannotGo) {
  write(kPageCacheFile, "{}");
  write(kSentenceCacheFile, "{}");
  files_.fail(FsFault{.operation = FsOperation::RemoveFile, .os_error = EBUSY,
                      .path_contains = "translation_cache.json"});
  EXPECT_EQ(clear_all_translation_cache(context_).error(),
            "Device or resource busy (os error 16)");
  EXPECT_TRUE(std::filesystem::exists(file(kSentenceCacheFile)));
}

}  // namespace
}  // namespace tessary
