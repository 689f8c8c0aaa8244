// The cache commands on generated files of the sizes a long-used library reaches: a sentence
// cache of 100,000 entries (about 30 MB), a page cache of 5,000 pages, and an extraction cache
// of a 500-page book with 30 paragraphs of 5 rectangles per page (about 20 MB). Each operation
// reads its file whole, as the commands do; the floor is reading (and, for writers, writing)
// the file once, measured beside them. Prints the time per operation, the files written per
// operation (0 for every operation that changes nothing) and the process's peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "json/record.h"
#include "platform/clock.h"
#include "platform/config_dir.h"
#include "platform/data_file.h"
#include "platform/file_system.h"
#include "records/caches.h"
#include "stores/cache_summary.h"
#include "stores/extraction_cache.h"
#include "stores/page_cache.h"
#include "stores/sentence_cache.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;

// The first 9,000 sentence entries (300 pages of 30) belong to kBook and are what the lookups ask
// for; the rest, up to 100,000, belong to other books and only make the file large.
constexpr int kSentenceEntries = 100'000;
constexpr int kBookPages = 300;
constexpr int kSentencesPerPage = 30;
// Page-cache entries below n = 300 are kBook's pages 1 to 300; the rest are spread over other
// books, 300 to a book, e.g. n = 4,321 is page 122 of book14.
constexpr int kCachedPages = 5'000;
constexpr int kExtractedPages = 500;
constexpr int kParagraphsPerPage = 30;
constexpr int kRectsPerParagraph = 5;
constexpr std::string_view kBook = "0123456789ab";

// Counts the files replaced or removed, so a figure shows which operations write.
class CountingFileSystem final : public FileSystem {
 public:
  // measure reads this before and after a run and divides the difference by the iteration count.
  std::atomic<uint64_t> writes{0};

  // Reads and directory work pass straight to the default file system uncounted; only the two
  // calls that change a file below add to writes.
  bool exists(const fs::path& p) override { return inner_.exists(p); }
  Result<bool> probe(const fs::path& p) override { return inner_.probe(p); }
  Result<uint64_t> file_size(const fs::path& p) override { return inner_.file_size(p); }
  Result<std::string> read_file(const fs::path& p) override { return inner_.read_file(p); }
  Status create_dir_all(const fs::path& p) override { return inner_.create_dir_all(p); }
  Status copy_file(const fs::path& a, const fs::path& b) override { return inner_.copy_file(a, b); }
  // Counted before the call is forwarded, so a replacement that fails still counts as a write.
  Status replace_file_atomically(const fs::path& p, std::string_view text) override {
    ++writes;
    return inner_.replace_file_atomically(p, text);
  }
  Result<RemoveOutcome> remove_file(const fs::path& p) override {
    ++writes;
    return inner_.remove_file(p);
  }

 private:
  FileSystem& inner_ = default_file_system();
};

// Each n gives a distinct text, so keys built from it differ entry by entry.
std::string sentence_text(int n) {
  std::string text = "Sentence " + std::to_string(n) + " of a book, long enough to be a real one.";
  return text;
}

// Padded with a repeated phrase until it reaches 160 bytes, so each value is about the size of a
// real translation.
std::string translation_text(int n) {
  std::string text = "Satz " + std::to_string(n) + ": ";
  while (text.size() < 160) text += "eine Übersetzung von angemessener Länge, ";
  return text;
}

// A paragraph of about 350 characters, as a page of a book has thirty of.
std::string paragraph_text(int n) {
  // Appends whole sentences from n on until the text reaches 350 bytes, so it can run a little
  // past 350; the paragraphs of one page start from different n (0 to 29) and so differ.
  std::string text;
  while (text.size() < 350) text += sentence_text(n++) + " ";
  return text;
}

// Ids carry the page and the sentence index times 7919, e.g. page 5, sentence 2 gives
// "0123456789ab:p5:15838".
std::string book_sid(int page, int sentence) {
  return std::string(kBook) + ":p" + std::to_string(page) + ":" + std::to_string(sentence * 7919);
}

struct Fixture {
  fs::path root;
  fs::path folder;
  ConfigDirResolver resolver;
  // This is the file system that context hands to every store call, so it counts all writes made
  // through the stores.
  CountingFileSystem files;
  // Declared after resolver and files because it is built from references to both; it must stay
  // below them, since members are built in declaration order.
  DataFileContext context{resolver, files};
  SystemClock clock;
  // One entry per page of kBook with exactly the sid and text pairs stored in German, so the
  // 300-page lookup hits on every sentence.
  std::vector<CachedPdfPageLookupInput> book_pages;
  // The display texts of kBook's 300 cached pages in page order; index 6 is page 7.
  std::vector<PageCacheLookupInput> page_texts;

  static fs::path make_root() {
    std::string pattern = (fs::temp_directory_path() / "tessary-cache-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }

  // Members are initialised in declaration order, which these initialisers rely on: folder is
  // built from root, and resolver from folder.
  Fixture() : root(make_root()), folder(root / "com.qel.tessary"), resolver(folder) {
    fs::create_directories(folder);
    write_sentence_cache();
    write_page_cache();
    write_extraction_cache();
  }
  ~Fixture() { fs::remove_all(root); }

  void write_sentence_cache() {
    CachedTranslations cache;
    cache.entries.reserve(kSentenceEntries);
    int n = 0;
    // The open book's 300 pages of 30 sentences, then other books up to 100,000 entries.
    for (int page = 1; page <= kBookPages; ++page) {
      CachedPdfPageLookupInput input{.page = static_cast<uint32_t>(page), .paragraphs = {}};
      for (int s = 0; s < kSentencesPerPage; ++s, ++n) {
        const std::string sid = book_sid(page, s);
        const std::string text = sentence_text(n);
        // Keys combine sid, source text and "de"; a lookup in "fr" therefore finds none of them.
        cache.entries.emplace(sentence_cache_key(sid, text, "de"), translation_text(n));
        input.paragraphs.push_back(TranslateSentence{sid, text});
      }
      book_pages.push_back(std::move(input));
    }
    // n continues from 9,000, so the other books' ids follow n / 9000 and n % 300, e.g. n = 9,000
    // gives "book1:p0:9000".
    for (; n < kSentenceEntries; ++n) {
      const std::string sid = "book" + std::to_string(n / 9000) + ":p" + std::to_string(n % 300) +
                              ":" + std::to_string(n);
      cache.entries.emplace(sentence_cache_key(sid, sentence_text(n), "de"), translation_text(n));
    }
    // Written with an ofstream rather than through files, so filling the fixture adds nothing to
    // writes.
    std::ofstream(folder / kSentenceCacheFile) << serialize_cached_translations_pretty(cache);
  }

  void write_page_cache() {
    PageTranslationCache cache;
    std::string page_text;
    while (page_text.size() < 1800) page_text += "Eine übersetzte Seite mit Absätzen und Sätzen. ";
    for (int n = 0; n < kCachedPages; ++n) {
      const std::string doc = n < kBookPages ? std::string(kBook) : "book" + std::to_string(n / 300);
      const uint32_t page = static_cast<uint32_t>(n % 300 + 1);
      const std::string display = "The text of page " + std::to_string(n) + ".";
      // The hash is taken from the same display text the lookups later pass, so kBook's pages are
      // found.
      const std::string hash = page_source_hash(display);
      const PageCacheScope scope{.doc_id = doc, .preset_identity = "p1", .model = "m", .language_code = "de"};
      cache.entries.emplace(page_cache_key(scope, page, hash),
                            CachedPageTranslation{.page = page, .translated_text = page_text,
                                                  .source_hash = hash, .provider_id = "p1",
                                                  .model = "m", .language = "de",
                                                  .prompt_version = "page-v1",
                                                  .cached_at = clock.now()});
      // Only kBook's pages are kept as lookup inputs; the other books' entries are there for size.
      if (n < kBookPages) page_texts.push_back(PageCacheLookupInput{page, display});
    }
    std::ofstream(folder / kPageCacheFile) << serialize_page_translation_cache_pretty(cache);
  }

  // Static and deterministic, so BM_ExtractionCacheOnePage can rebuild page 250 exactly as it was
  // stored here, apart from cached_at.
  static CachedPdfExtractionPagePayload extracted_page(uint32_t page) {
    CachedPdfExtractionPagePayload payload{.page = page, .paragraphs = {}, .watermarks = {"DRAFT"}};
    for (int p = 0; p < kParagraphsPerPage; ++p) {
      CachedPdfParagraphRecord paragraph{
          .pid = "p" + std::to_string(page) + "-" + std::to_string(p), .page = page,
          .source = paragraph_text(p), .rects = {}};
      for (int r = 0; r < kRectsPerParagraph; ++r) {
        paragraph.rects.push_back(RectRecord{.page = page, .x = 72.125 + r * 3.5,
                                             .y = 96.5 + p * 14.25 + r, .w = 412.0625 - r,
                                             .h = 11.953125});
      }
      payload.paragraphs.push_back(std::move(paragraph));
    }
    return payload;
  }

  // 500 pages of 30 paragraphs with 5 rectangles each, 75,000 rectangles in all, under kBook and
  // "3", the key parts the extraction benchmarks pass again.
  void write_extraction_cache() {
    PdfExtractionCache cache;
    for (uint32_t page = 1; page <= kExtractedPages; ++page) {
      const CachedPdfExtractionPagePayload payload = extracted_page(page);
      cache.entries.emplace(extraction_cache_key(kBook, "3", page),
                            CachedPdfExtractionPageRecord{.page = page, .paragraphs = payload.paragraphs,
                                                          .watermarks = payload.watermarks,
                                                          .cached_at = clock.now()});
    }
    std::ofstream(folder / kExtractionCacheFile) << serialize_pdf_extraction_cache_pretty(cache);
  }
};

// Built on first use, which measure triggers before its timed loop, so generating the files never
// counts toward a result; the folder is removed when the static is destroyed at exit.
Fixture& fixture() {
  static Fixture instance;
  return instance;
}

// ru_maxrss is the process's high-water mark in kilobytes on Linux; it never falls, so each figure
// includes the peaks of every benchmark run before it.
long peak_memory_mib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

// Runs `op` and reports the file's size, the writes per operation and the peak memory.
template <class Op>
void measure(benchmark::State& state, std::string_view file_name, Op op) {
  Fixture& f = fixture();
  // Taken before the loop so only this benchmark's writes count.
  const uint64_t writes_before = f.files.writes.load();
  for (auto _ : state) {
    // A failing operation ends the run at once, and the counters below are never set.
    if (!op(f)) {
      state.SkipWithError("the operation failed");
      return;
    }
  }
  // The size after the run, so for writers it reflects what they stored; a missing file reports 0.
  const auto size = fs::exists(f.folder / file_name) ? fs::file_size(f.folder / file_name) : 0;
  state.counters["file_MB"] = static_cast<double>(size) / 1e6;
  // Writes over iterations, e.g. 12 writes in 12 iterations prints 1, and an operation that writes
  // nothing prints 0.
  state.counters["writes_per_op"] =
      static_cast<double>(f.files.writes.load() - writes_before) / static_cast<double>(state.iterations());
  state.counters["peak_MiB"] = static_cast<double>(peak_memory_mib());
}

// Maps a preset id to itself, so request preset "p1" resolves to the identity "p1" used by the
// fixture's page-cache scopes.
const PresetIdentityResolver kResolver = [](std::string_view id) { return std::string(id); };
// Matches the scope of kBook's page-cache entries: preset p1, model m, language de.
const PageCacheRequest kPageRequest{.preset_id = "p1", .model = "m", .language_code = "de", .doc_id = kBook};

// --- the floors -------------------------------------------------------------------------------

void BM_SentenceCacheLoad(benchmark::State& state) {
  // Load alone: the floor for every operation that only reads the sentence cache.
  measure(state, kSentenceCacheFile, [](Fixture& f) {
    auto cache = load_translation_cache(f.context);
    benchmark::DoNotOptimize(cache);
    return cache.ok();
  });
}

// The floor for writers: one load and one save of the same 100,000 entries.
void BM_SentenceCacheLoadAndSave(benchmark::State& state) {
  measure(state, kSentenceCacheFile, [](Fixture& f) {
    auto cache = load_translation_cache(f.context);
    return cache && save_translation_cache(f.context, *cache).ok();
  });
}

// --- the sentence cache -----------------------------------------------------------------------

void BM_GetCachedPdfPageTranslations300Pages(benchmark::State& state) {
  // Asks for all 9,000 stored sentences and also encodes the reply, so the figure covers what the
  // command returns.
  measure(state, kSentenceCacheFile, [](Fixture& f) {
    auto answer = get_cached_pdf_page_translations(f.context, "de", f.book_pages);
    // The answer holds one element per requested page; any other count is a failure.
    if (!answer || answer->size() != kBookPages) return false;
    benchmark::DoNotOptimize(encode_cached_pdf_page_translations_reply(std::move(answer).value()));
    return true;
  });
}

// Every page misses at its first sentence: the legacy keys are indexed once for the load
// (there are none), not searched for at every miss.
void BM_GetCachedPdfPageTranslationsNothingCached(benchmark::State& state) {
  measure(state, kSentenceCacheFile, [](Fixture& f) {
    auto answer = get_cached_pdf_page_translations(f.context, "fr", f.book_pages);
    return answer && answer->empty();
  });
}

void BM_EngineStoreOf30Sentences(benchmark::State& state) {
  // Every run stores new texts, so every store changes the file.
  static int round = 0;
  measure(state, kSentenceCacheFile, [](Fixture& f) {
    std::vector<SentenceCacheEntry> fresh;
    for (int s = 0; s < kSentencesPerPage; ++s) {
      fresh.push_back({sentence_cache_key("fresh:p1:" + std::to_string(s), sentence_text(s), "de"),
                       translation_text(s) + std::to_string(round)});
    }
    // The 30 keys are the same every run and only their values change with round, so after the
    // first run the file keeps the same number of entries.
    ++round;
    return store_sentence_translations(f.context, fresh).ok();
  });
}

// --- the page cache ---------------------------------------------------------------------------

void BM_GetCachedPageTranslation(benchmark::State& state) {
  measure(state, kPageCacheFile, [](Fixture& f) {
    // Page 7 with the display text stored for n = 6, an entry that exists, so the lookup must
    // return a value.
    auto found = get_cached_page_translation(f.context, kResolver, kPageRequest, 7,
                                             f.page_texts[6].display_text);
    return found && found->has_value();
  });
}

void BM_ListCachedPageTranslations300Pages(benchmark::State& state) {
  measure(state, kPageCacheFile, [](Fixture& f) {
    // All 300 pages are stored under this request's scope, so the listing must have 300 entries.
    auto listed = list_cached_page_translations(f.context, kResolver, kPageRequest, f.page_texts);
    return listed && listed->size() == kBookPages;
  });
}

void BM_ClearCachedPageTranslationNothingToRemove(benchmark::State& state) {
  measure(state, kPageCacheFile, [](Fixture& f) {
    // Fixture pages run from 1 to 300, so page 4000 has no entry to clear.
    return clear_cached_page_translation(f.context, kResolver, kPageRequest, 4000).ok();
  });
}

void BM_EngineStoreOfOnePage(benchmark::State& state) {
  measure(state, kPageCacheFile, [](Fixture& f) {
    // Same doc, page and hash every run, so each run addresses one key; only cached_at changes.
    const PageCacheScope scope{.doc_id = "fresh", .preset_identity = "p1", .model = "m", .language_code = "de"};
    CachedPageTranslation entry{.page = 1, .translated_text = translation_text(1),
                                .source_hash = page_source_hash("fresh"), .provider_id = "p1",
                                .model = "m", .language = "de", .prompt_version = "page-v1",
                                .cached_at = f.clock.now()};
    return store_page_translation(f.context, page_cache_key(scope, 1, entry.source_hash), entry).ok();
  });
}

// --- maintenance ------------------------------------------------------------------------------

void BM_TranslationCacheSummary(benchmark::State& state) {
  measure(state, kSentenceCacheFile, [](Fixture& f) {
    auto summary = get_translation_cache_summary(f.context);
    // The fixture stores entries of several books, so an empty list counts as a failure.
    return summary && !summary->books.empty();
  });
}

void BM_ClearBookLanguageNothingToRemove(benchmark::State& state) {
  measure(state, kSentenceCacheFile, [](Fixture& f) {
    // Every stored entry is German, so nothing of kBook in French exists to remove.
    return clear_cached_book_language_translations(f.context, kBook, "fr").ok();
  });
}

// --- the extraction cache ---------------------------------------------------------------------

void BM_ExtractionCacheLoad(benchmark::State& state) {
  measure(state, kExtractionCacheFile, [](Fixture& f) {
    auto cache = load_pdf_extraction_cache(f.context);
    benchmark::DoNotOptimize(cache);
    return cache.ok();
  });
}

void BM_ExtractionStatus(benchmark::State& state) {
  measure(state, kExtractionCacheFile, [](Fixture& f) {
    // All 500 pages are cached under kBook and "3", so asked about 500 pages the status must be
    // complete.
    auto status = get_cached_pdf_extraction_status(f.context, kBook, "3", kExtractedPages);
    return status && status->is_complete;
  });
}

void BM_ExtractionThreeNearbyPages(benchmark::State& state) {
  measure(state, kExtractionCacheFile, [](Fixture& f) {
    // Three pages from the middle of the 500, each serialized into one string, so the figure
    // includes turning them into text.
    auto pages = get_cached_pdf_extraction_pages(f.context, kBook, "3",
                                                 std::vector<uint32_t>{249, 250, 251});
    if (!pages || pages->size() != 3) return false;
    std::string reply = "[";
    for (const auto& page : *pages) reply += serialize_cached_pdf_extraction_page_payload(page);
    benchmark::DoNotOptimize(reply);
    return true;
  });
}

void BM_ExtractionCacheOnePage(benchmark::State& state) {
  // Built once, outside measure, so the timed loop holds only the store.
  const CachedPdfExtractionPagePayload page = Fixture::extracted_page(250);
  measure(state, kExtractionCacheFile, [&page](Fixture& f) {
    return cache_pdf_extraction_page(f.context, f.clock, kBook, "3", page).ok();
  });
}

// MinTime(1.0) runs each benchmark for at least a second; UseRealTime times the wall clock, so
// waiting on file reads and writes counts, which CPU time would leave out.
#define CACHE_BENCHMARK(name) \
  BENCHMARK(name)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime()

CACHE_BENCHMARK(BM_SentenceCacheLoad);
CACHE_BENCHMARK(BM_SentenceCacheLoadAndSave);
CACHE_BENCHMARK(BM_GetCachedPdfPageTranslations300Pages);
CACHE_BENCHMARK(BM_GetCachedPdfPageTranslationsNothingCached);
CACHE_BENCHMARK(BM_EngineStoreOf30Sentences);
CACHE_BENCHMARK(BM_GetCachedPageTranslation);
CACHE_BENCHMARK(BM_ListCachedPageTranslations300Pages);
CACHE_BENCHMARK(BM_ClearCachedPageTranslationNothingToRemove);
CACHE_BENCHMARK(BM_EngineStoreOfOnePage);
CACHE_BENCHMARK(BM_TranslationCacheSummary);
CACHE_BENCHMARK(BM_ClearBookLanguageNothingToRemove);
CACHE_BENCHMARK(BM_ExtractionCacheLoad);
CACHE_BENCHMARK(BM_ExtractionStatus);
CACHE_BENCHMARK(BM_ExtractionThreeNearbyPages);
CACHE_BENCHMARK(BM_ExtractionCacheOnePage);

}  // namespace
}  // namespace tessary

BENCHMARK_MAIN();
