// Seeing and pruning the two translation caches from the settings: the summary per book and
// language, clearing one book's translations into one language, and clearing everything. The
// PDF extraction cache is outside their reach.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "json/record.h"
#include "platform/data_file.h"
#include "records/caches.h"
#include "records/library.h"
#include "records/replies.h"
#include "stores/sentence_cache.h"

namespace tessary {

// Whether a sentence key is one of the language: five parts with the code fourth and
// "sentence-v1" fifth, or seven parts with the code sixth and "sentence-v1" seventh.
bool is_sentence_key_for_language(std::string_view key, std::string_view language_code);

// The page a sentence entry counts for: the number after the first ":p" of its sentence id
// (the key's second part), up to the next ":" or the end; nothing when there is no such
// number (EPUB paragraphs, for one).
std::optional<uint32_t> sentence_key_page(std::string_view key);

// What the summary reads besides the two caches.
struct CacheSummaryLibrary {
  std::vector<RecentBook> recent_books;  // in file order
  json::StringMap<CachedBookMetadata> remembered_titles;
};

// The summary of the two loaded caches. Pure: sizes and library are given.
TranslationCacheSummary summarize_translation_caches(uint64_t total_cache_size_bytes,
                                                     const SentenceCache& sentences,
                                                     const PageTranslationCache& pages,
                                                     const CacheSummaryLibrary& library);

// "get_translation_cache_summary". Changes no file. An unreadable recent-books or title file
// counts as one without books or titles; an unreadable cache file fails the summary.
Result<TranslationCacheSummary> get_translation_cache_summary(const DataFileContext& context);

// "clear_cached_book_language_translations": the sentence entries of the book and language
// (current and seven-part keys), then the page entries of the book whose language it is,
// whatever their preset, model or key form. Each file is written only when something went;
// the two files are not cleared as one, so a failure at the page cache leaves the sentence
// cache cleared.
Status clear_cached_book_language_translations(const DataFileContext& context,
                                               std::string_view doc_id,
                                               std::string_view language_code);

// "clear_all_translation_cache": removes the page cache, the sentence cache and the remembered
// titles, in this order, stopping at the first failure.
Status clear_all_translation_cache(const DataFileContext& context);

}  // namespace tessary
