#include "stores/cache_summary.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

#include "stores/cache_keys.h"
#include "stores/page_cache.h"
#include "stores/recent_books_store.h"
#include "stores/store_lock.h"

namespace tessary {
namespace {

// What the summary gathers for one book in one language.
struct LanguagePages {
  std::vector<uint32_t> pages;  // with repeats until counted
  bool from_sentences = false;
  bool from_pages = false;
};

// Looked up by the views into the keys, so counting 100,000 entries copies no text.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// Document id to language code to its pages; the inner map keeps codes in byte order.
using PagesByBook = std::unordered_map<std::string, std::map<std::string, LanguagePages, std::less<>>,
                                       TextHash, std::equal_to<>>;

// The language part of a sentence key: fourth of five parts, sixth of seven.
std::optional<std::string_view> sentence_key_language(std::string_view key) {
  switch (key_part_count(key)) {
    case 5: {
      std::array<std::string_view, 5> parts;
      split_key_exactly(key, parts);
      return parts[3];
    }
    case 7: {
      std::array<std::string_view, 7> parts;
      split_key_exactly(key, parts);
      return parts[5];
    }
    default:
      return std::nullopt;
  }
}

LanguagePages& pages_of(PagesByBook& books, std::string_view doc_id, std::string_view language) {
  auto book = books.find(doc_id);
  if (book == books.end()) book = books.emplace(std::string(doc_id), PagesByBook::mapped_type{}).first;
  auto& languages = book->second;
  auto slot = languages.find(language);
  if (slot == languages.end()) slot = languages.emplace(std::string(language), LanguagePages{}).first;
  return slot->second;
}

// Full Unicode lower-casing in the root locale, for ordering titles.
std::string lowercase_title(std::string_view title) {
  icu::UnicodeString text =
      icu::UnicodeString::fromUTF8(icu::StringPiece(title.data(), static_cast<int32_t>(title.size())));
  text.toLower(icu::Locale::getRoot());
  std::string lowered;
  text.toUTF8String(lowered);
  return lowered;
}

// The file's size, 0 when it is not there; any other failure is the system's text.
Result<uint64_t> cache_file_size(const DataFileContext& context, std::string_view file_name) {
  auto path = data_file_path(context, file_name);
  if (!path) return std::move(path).take_error();
  auto present = context.files.probe(*path);
  if (!present) return std::move(present).take_error();
  if (!*present) return uint64_t{0};
  return context.files.file_size(*path);
}

// Removes a data file under its lock, so a writer that loaded it before cannot save it back.
Status remove_cache_file(const DataFileContext& context, std::string_view file_name) {
  DataFileLock lock(context, file_name);
  return remove_data_file_if_present(context, file_name);
}

}  // namespace

bool is_sentence_key_for_language(std::string_view key, std::string_view language_code) {
  auto language = sentence_key_language(key);
  if (!language || *language != language_code) return false;
  return key.substr(key.rfind(kKeyPartSeparator) + 1) == kSentencePromptVersion;
}

std::optional<uint32_t> sentence_key_page(std::string_view key) {
  const size_t first = key.find(kKeyPartSeparator);
  if (first == std::string_view::npos) return std::nullopt;
  const std::string_view rest = key.substr(first + 1);
  const std::string_view sid = rest.substr(0, rest.find(kKeyPartSeparator));
  const size_t marker = sid.find(":p");
  if (marker == std::string_view::npos) return std::nullopt;
  std::string_view page = sid.substr(marker + 2);
  page = page.substr(0, page.find(':'));
  return parse_page_number(page);
}

namespace {

// The pages of every book and language: sentence entries count for the page their sentence
// id names, page entries for their own page and language.
PagesByBook gather_cached_pages(const SentenceCache& sentences, const PageTranslationCache& pages) {
  PagesByBook books;
  for (const auto& [key, translation] : sentences.entries()) {
    const std::string_view doc_id = first_key_part(key);
    if (doc_id.empty()) continue;
    auto page = sentence_key_page(key);
    if (!page) continue;
    auto language = sentence_key_language(key);
    if (!language) continue;
    LanguagePages& pair = pages_of(books, doc_id, *language);
    pair.pages.push_back(*page);
    pair.from_sentences = true;
  }
  for (const auto& [key, entry] : pages.entries) {
    const std::string_view doc_id = first_key_part(key);
    if (doc_id.empty()) continue;
    LanguagePages& pair = pages_of(books, doc_id, entry.language);
    pair.pages.push_back(entry.page);
    pair.from_pages = true;
  }
  return books;
}

}  // namespace

TranslationCacheSummary summarize_translation_caches(uint64_t total_cache_size_bytes,
                                                     const SentenceCache& sentences,
                                                     const PageTranslationCache& pages,
                                                     const CacheSummaryLibrary& library) {
  PagesByBook books = gather_cached_pages(sentences, pages);

  // A later entry of one id decides its position, title and file type.
  json::StringMap<size_t> recent_position;
  json::StringMap<std::string> recent_titles;
  for (size_t i = 0; i < library.recent_books.size(); ++i) {
    const RecentBook& book = library.recent_books[i];
    recent_position[book.id] = i;
    recent_titles[book.id] = book.title;
  }

  struct Ordered {
    CachedBookSummary book;
    std::optional<size_t> position;
    std::string sort_title;
  };
  std::vector<Ordered> ordered;
  ordered.reserve(books.size());
  for (auto& [doc_id, languages] : books) {
    Ordered item;
    item.book.doc_id = doc_id;
    item.book.title = book_display_title(doc_id, recent_titles, library.remembered_titles);
    if (auto found = recent_position.find(doc_id); found != recent_position.end()) {
      item.position = found->second;
      item.book.file_type = library.recent_books[found->second].file_type;
    } else {
      item.sort_title = lowercase_title(item.book.title);
    }
    for (auto& [code, pair] : languages) {
      std::sort(pair.pages.begin(), pair.pages.end());
      const auto distinct = std::unique(pair.pages.begin(), pair.pages.end()) - pair.pages.begin();
      item.book.languages.push_back(
          CachedLanguageSummary{.language_code = code,
                                .cached_page_count = static_cast<uint32_t>(distinct),
                                .is_legacy_only = pair.from_pages && !pair.from_sentences});
    }
    ordered.push_back(std::move(item));
  }
  // Listed books by their place in the list, then the others by lower-cased title. Equal
  // titles have no defined order; the document id keeps the answer the same from call to call.
  std::sort(ordered.begin(), ordered.end(), [](const Ordered& a, const Ordered& b) {
    if (a.position.has_value() != b.position.has_value()) return a.position.has_value();
    if (a.position) return *a.position < *b.position;
    if (a.sort_title != b.sort_title) return a.sort_title < b.sort_title;
    return a.book.doc_id < b.book.doc_id;
  });

  TranslationCacheSummary summary{.total_cache_size_bytes = total_cache_size_bytes, .books = {}};
  summary.books.reserve(ordered.size());
  for (Ordered& item : ordered) summary.books.push_back(std::move(item.book));
  return summary;
}

Result<TranslationCacheSummary> get_translation_cache_summary(const DataFileContext& context) {
  uint64_t total = 0;
  for (std::string_view file_name : {kSentenceCacheFile, kPageCacheFile}) {
    auto size = cache_file_size(context, file_name);
    if (!size) return std::move(size).take_error();
    total += *size;
  }
  auto sentences = load_translation_cache(context);
  if (!sentences) return std::move(sentences).take_error();
  auto pages = load_page_translation_cache(context);
  if (!pages) return std::move(pages).take_error();

  // Titles are a courtesy: an unreadable library never keeps the summary from the user.
  CacheSummaryLibrary library;
  if (auto recent = load_recent_books(context)) library.recent_books = std::move(recent).value();
  if (auto titles = load_cached_book_metadata(context)) {
    library.remembered_titles = std::move(titles).value();
  }
  return summarize_translation_caches(total, *sentences, *pages, library);
}

Status clear_cached_book_language_translations(const DataFileContext& context,
                                               std::string_view doc_id,
                                               std::string_view language_code) {
  // Each file goes when no entry is left, even when nothing matched (an empty book id matches
  // nothing). A file whose entries all stay is left as it is: rewriting it would give the same
  // content, and these files are large and read on the window's thread.
  Status sentences = update_translation_cache(context, [&](SentenceCache& cache) {
    size_t removed = 0;
    if (!doc_id.empty()) {
      removed = cache.erase_if([&](const std::string& key) {
        return first_key_part(key) == doc_id && is_sentence_key_for_language(key, language_code);
      });
    }
    return removed > 0 || cache.empty();
  });
  if (!sentences) return sentences;
  return update_page_translation_cache(context, [&](PageTranslationCache& cache) {
    size_t removed = 0;
    if (!doc_id.empty()) {
      removed = std::erase_if(cache.entries, [&](const auto& item) {
        return first_key_part(item.first) == doc_id && item.second.language == language_code;
      });
    }
    return removed > 0 || cache.entries.empty();
  });
}

Status clear_all_translation_cache(const DataFileContext& context) {
  for (std::string_view file_name : {kPageCacheFile, kSentenceCacheFile, kBookMetadataFile}) {
    if (Status removed = remove_cache_file(context, file_name); !removed) return removed;
  }
  return Status::success();
}

}  // namespace tessary
