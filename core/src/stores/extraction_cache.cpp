/*
 * Keeps extracted PDF pages keyed by document, extraction version and page, and answers the
 * commands by filtering the map on the "{docId}|{version}|" prefix. Reads go through
 * load_pdf_extraction_cache. Writes go through update_or_remove_data_file, which reads the map,
 * applies the change and writes it back, with has_extracted_pages choosing between writing and
 * removing the file. store_extraction_pages drops the document's other versions before storing, so
 * a document holds one version at a time. Readers take page numbers from each record's own page
 * field, not from the key text.
 */
#include "stores/extraction_cache.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "stores/cache_keys.h"

namespace tessary {
namespace {

// The empty map the loader falls back to, used by both the load and the update paths.
PdfExtractionCache no_extracted_pages() { return {}; }

// Chooses between writing and removing: a map with no entries removes the file instead of writing
// an empty one.
bool has_extracted_pages(const PdfExtractionCache& cache) { return !cache.entries.empty(); }

// "{docId}|" and "{docId}|{version}|".
std::string document_prefix(std::string_view doc_id) {
  std::string prefix(doc_id);
  prefix.push_back(kKeyPartSeparator);
  return prefix;
}

// Example: version_prefix("ab", "10") gives "ab|10|", which the key "ab|1|3" does not start with,
// so versions "1" and "10" never match each other.
std::string version_prefix(std::string_view doc_id, std::string_view extraction_version) {
  std::string prefix = document_prefix(doc_id);
  prefix.append(extraction_version);
  prefix.push_back(kKeyPartSeparator);
  return prefix;
}

}  // namespace

std::string extraction_cache_key(std::string_view doc_id, std::string_view extraction_version,
                                 uint32_t page) {
  // The key and version_prefix share their leading parts, so every page key of a version starts
  // with that version's prefix, and the filters below rely on this.
  return join_key_parts({doc_id, extraction_version, page_number_text(page)});
}

Result<PdfExtractionCache> load_pdf_extraction_cache(const DataFileContext& context) {
  return load_data_file(context, kExtractionCacheFile, deserialize_pdf_extraction_cache,
                        no_extracted_pages, kExtractionCacheWording);
}

Status save_pdf_extraction_cache(const DataFileContext& context, const PdfExtractionCache& cache) {
  return save_or_remove_data_file(context, kExtractionCacheFile, cache,
                                  has_extracted_pages(cache), serialize_pdf_extraction_cache_pretty,
                                  kExtractionCacheWording);
}

void store_extraction_pages(PdfExtractionCache& cache, std::string_view doc_id,
                            std::string_view extraction_version,
                            std::span<const CachedPdfExtractionPagePayload> payloads,
                            const Clock& clock) {
  const std::string document = document_prefix(doc_id);
  const std::string version = version_prefix(doc_id, extraction_version);
  // Only keys of this document with another version go. For document "ab" and version "2":
  // "ab|1|5" is dropped, while "ab|2|5" and "abc|1|5" stay.
  std::erase_if(cache.entries, [&](const auto& entry) {
    return entry.first.starts_with(document) && !entry.first.starts_with(version);
  });
  for (const CachedPdfExtractionPagePayload& payload : payloads) {
    // insert_or_assign replaces a stored page of the same version. The clock is read once per
    // payload.
    cache.entries.insert_or_assign(
        extraction_cache_key(doc_id, extraction_version, payload.page),
        CachedPdfExtractionPageRecord{.page = payload.page,
                                      .paragraphs = payload.paragraphs,
                                      .watermarks = payload.watermarks,
                                      .cached_at = clock.now()});
  }
}

std::set<uint32_t> collect_extraction_pages(const PdfExtractionCache& cache,
                                            std::string_view doc_id,
                                            std::string_view extraction_version) {
  const std::string version = version_prefix(doc_id, extraction_version);
  std::set<uint32_t> pages;
  for (const auto& [key, record] : cache.entries) {
    // A std::set, so two keys carrying the same page number count once.
    if (key.starts_with(version)) pages.insert(record.page);
  }
  return pages;
}

Status cache_pdf_extraction_page(const DataFileContext& context, const Clock& clock,
                                 std::string_view doc_id, std::string_view extraction_version,
                                 const CachedPdfExtractionPagePayload& page) {
  return cache_pdf_extraction_pages(context, clock, doc_id, extraction_version,
                                    std::span<const CachedPdfExtractionPagePayload>(&page, 1));
}

Status cache_pdf_extraction_pages(const DataFileContext& context, const Clock& clock,
                                  std::string_view doc_id, std::string_view extraction_version,
                                  std::span<const CachedPdfExtractionPagePayload> pages) {
  if (pages.empty()) return Status::success();
  // Only the synchronous commands write this file, one at a time; the lock costs nothing and
  // keeps the one rule for every writer.
  return update_or_remove_data_file(
      context, kExtractionCacheFile, deserialize_pdf_extraction_cache, no_extracted_pages,
      serialize_pdf_extraction_cache_pretty, has_extracted_pages,
      [&](PdfExtractionCache& cache) {
        store_extraction_pages(cache, doc_id, extraction_version, pages, clock);
        // Returning true asks for the map to be written back. Since pages is not empty, at least
        // one entry now exists, so the file is written rather than removed.
        return true;
      },
      kExtractionCacheWording);
}

Result<std::vector<CachedPdfExtractionPagePayload>> get_cached_pdf_extraction_pages(
    const DataFileContext& context, std::string_view doc_id, std::string_view extraction_version,
    const std::optional<std::vector<uint32_t>>& pages) {
  auto cache = load_pdf_extraction_cache(context);
  if (!cache) return std::move(cache).take_error();

  std::vector<uint32_t> wanted;
  if (pages) {
    wanted = *pages;
    // Sorted once so each record can be tested with binary_search. A given but empty list leaves
    // wanted empty and selects no page.
    std::sort(wanted.begin(), wanted.end());
  }
  const std::string version = version_prefix(doc_id, extraction_version);
  std::vector<CachedPdfExtractionPagePayload> answer;
  for (auto& [key, record] : cache->entries) {
    if (!key.starts_with(version)) continue;
    if (pages && !std::binary_search(wanted.begin(), wanted.end(), record.page)) continue;
    // Paragraphs and watermarks are moved out of the loaded copy, which is thrown away when the
    // command returns.
    answer.push_back(CachedPdfExtractionPagePayload{.page = record.page,
                                                    .paragraphs = std::move(record.paragraphs),
                                                    .watermarks = std::move(record.watermarks)});
  }
  // Map order follows the key text, not the page number, so the answer is ordered here by the
  // record's page field.
  std::sort(answer.begin(), answer.end(),
            [](const auto& a, const auto& b) { return a.page < b.page; });
  return answer;
}

Result<PdfExtractionStatus> get_cached_pdf_extraction_status(const DataFileContext& context,
                                                             std::string_view doc_id,
                                                             std::string_view extraction_version,
                                                             uint32_t total_pages) {
  auto cache = load_pdf_extraction_cache(context);
  if (!cache) return std::move(cache).take_error();
  const std::set<uint32_t> pages = collect_extraction_pages(*cache, doc_id, extraction_version);
  // Pages above the total, or 0, count but play no part in completeness.
  // The pages are distinct, so holding `total_pages` of them within 1..total means all.
  const auto in_range = std::distance(pages.lower_bound(1), pages.upper_bound(total_pages));
  // A total of 0 is excluded explicitly, since the empty range would otherwise give a distance of
  // 0 equal to it.
  const bool complete = total_pages > 0 && static_cast<uint64_t>(in_range) == total_pages;
  return PdfExtractionStatus{.cached_page_count = pages.size(), .is_complete = complete};
}

}  // namespace tessary
