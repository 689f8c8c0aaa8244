// The bodies of the cache commands: cached sentence and page translations, their maintenance
// and summary, and the PDF extraction cache. Each is the store operation of the same name;
// its row is in command_table.cpp, which reads the argument kinds from these parameter types
// (std::optional: may be absent or null).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/app_handle.h"
#include "common/result.h"
#include "records/arguments.h"
#include "records/caches.h"
#include "records/replies.h"

namespace tessary {

Result<std::vector<CachedPdfPageTranslations>> cmd_get_cached_pdf_page_translations(
    AppHandle& app, std::string preset_id, std::string model, TargetLanguage target_language,
    std::vector<CachedPdfPageLookupInput> pages);

// Nothing (null) when the page is not cached.
Result<std::optional<PageTranslationResult>> cmd_get_cached_page_translation(
    AppHandle& app, std::string preset_id, std::string model, TargetLanguage target_language,
    std::string doc_id, uint32_t page, std::string display_text);
Result<std::vector<uint32_t>> cmd_list_cached_page_translations(
    AppHandle& app, std::string preset_id, std::string model, TargetLanguage target_language,
    std::string doc_id, std::vector<PageCacheLookupInput> pages);
Status cmd_clear_cached_page_translation(AppHandle& app, std::string preset_id,
                                         std::string model, TargetLanguage target_language,
                                         std::string doc_id, uint32_t page);
Status cmd_clear_document_page_translations(AppHandle& app, std::string preset_id,
                                            std::string model, TargetLanguage target_language,
                                            std::string doc_id);

Result<TranslationCacheSummary> cmd_get_translation_cache_summary(AppHandle& app);
Status cmd_clear_cached_book_language_translations(AppHandle& app, std::string doc_id,
                                                   std::string language_code);
Status cmd_clear_all_translation_cache(AppHandle& app);

Status cmd_cache_pdf_extraction_page(AppHandle& app, std::string doc_id,
                                     std::string extraction_version,
                                     CachedPdfExtractionPagePayload page);
Status cmd_cache_pdf_extraction_pages(AppHandle& app, std::string doc_id,
                                      std::string extraction_version,
                                      std::vector<CachedPdfExtractionPagePayload> pages);
// `pages` absent or null: every cached page, no filter.
Result<std::vector<CachedPdfExtractionPagePayload>> cmd_get_cached_pdf_extraction_pages(
    AppHandle& app, std::string doc_id, std::string extraction_version,
    std::optional<std::vector<uint32_t>> pages);
Result<PdfExtractionStatus> cmd_get_cached_pdf_extraction_status(AppHandle& app,
                                                                 std::string doc_id,
                                                                 std::string extraction_version,
                                                                 uint32_t total_pages);

}  // namespace tessary
