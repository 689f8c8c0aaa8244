// The PDF extraction cache, "pdf_extraction_cache.json": the paragraphs (with their rectangles)
// and watermark texts the interface extracted from each PDF page, so that a book opened again
// need not be extracted again. The core never looks inside a page; it keeps what it is given
// under "{docId}|{extractionVersion}|{page}" and hands it back.
//
// One document keeps the pages of one extraction version: storing a page of a version drops
// the document's pages of every other version. The trailing "|" of the prefixes keeps
// versions "1" and "10", and documents "ab" and "abc", apart.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "platform/clock.h"
#include "platform/data_file.h"
#include "records/caches.h"
#include "records/replies.h"

namespace tessary {

inline constexpr std::string_view kExtractionCacheFile = "pdf_extraction_cache.json";

std::string extraction_cache_key(std::string_view doc_id, std::string_view extraction_version,
                                 uint32_t page);

[[nodiscard]] Result<PdfExtractionCache> load_pdf_extraction_cache(const DataFileContext& context);
// Writes the whole map; a map without entries removes the file instead.
Status save_pdf_extraction_cache(const DataFileContext& context, const PdfExtractionCache& cache);

// Drops the document's entries of every other version, then stores each payload (in list
// order, so the later of two payloads for one page stays) stamped with the clock's now.
void store_extraction_pages(PdfExtractionCache& cache, std::string_view doc_id,
                            std::string_view extraction_version,
                            std::span<const CachedPdfExtractionPagePayload> payloads,
                            const Clock& clock);

// The page numbers stored for the version of the document.
std::set<uint32_t> collect_extraction_pages(const PdfExtractionCache& cache,
                                            std::string_view doc_id,
                                            std::string_view extraction_version);

// --- the commands ---------------------------------------------------------------------------

// "cache_pdf_extraction_page" and "cache_pdf_extraction_pages". An empty list answers at once:
// the file is neither read nor written, and other versions of the document stay.
Status cache_pdf_extraction_page(const DataFileContext& context, const Clock& clock,
                                 std::string_view doc_id, std::string_view extraction_version,
                                 const CachedPdfExtractionPagePayload& page);
Status cache_pdf_extraction_pages(const DataFileContext& context, const Clock& clock,
                                  std::string_view doc_id, std::string_view extraction_version,
                                  std::span<const CachedPdfExtractionPagePayload> pages);

// "get_cached_pdf_extraction_pages": the version's pages sorted by page; only the listed page
// numbers when a list is given (an empty list selects nothing).
Result<std::vector<CachedPdfExtractionPagePayload>> get_cached_pdf_extraction_pages(
    const DataFileContext& context, std::string_view doc_id, std::string_view extraction_version,
    const std::optional<std::vector<uint32_t>>& pages);

// "get_cached_pdf_extraction_status": how many distinct pages are stored for the version, and
// whether every page from 1 to `total_pages` is among them (never for a total of 0).
Result<PdfExtractionStatus> get_cached_pdf_extraction_status(const DataFileContext& context,
                                                             std::string_view doc_id,
                                                             std::string_view extraction_version,
                                                             uint32_t total_pages);

}  // namespace tessary
