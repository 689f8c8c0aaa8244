// The cache commands are the store operations of the same name, run against the handle's
// configuration folder and files; the page-cache commands name their preset by id and get its
// cache identity from the settings.
#include "commands/cache_commands.h"

#include <utility>

#include "stores/cache_summary.h"
#include "stores/extraction_cache.h"
#include "stores/page_cache.h"
#include "stores/sentence_cache.h"
#include "stores/settings_store.h"

namespace tessary {
namespace {

// Each call of the returned resolver builds a settings context from the handle's configuration
// folder, files and secret store, then asks the settings for that preset's cache identity. The
// lambda holds `app` by reference, so the resolver must not be used after that handle is gone.
PresetIdentityResolver preset_identity_resolver(const AppHandle& app) {
  return [&app](std::string_view preset_id) {
    return resolve_preset_cache_identity(
        SettingsStoreContext{app.config_dir, app.files, app.secrets}, preset_id);
  };
}

// Gathers the four values that name a page-cache request; of the target language only its code
// goes in, so two languages with the same code give the same request.
PageCacheRequest page_cache_request(const std::string& preset_id, const std::string& model,
                                    const TargetLanguage& target_language,
                                    const std::string& doc_id) {
  return PageCacheRequest{.preset_id = preset_id,
                          .model = model,
                          .language_code = target_language.code,
                          .doc_id = doc_id};
}

}  // namespace

// The preset and the model are accepted and not used: sentence translations serve every preset.
Result<std::vector<CachedPdfPageTranslations>> cmd_get_cached_pdf_page_translations(
    AppHandle& app, std::string, std::string, TargetLanguage target_language,
    std::vector<CachedPdfPageLookupInput> pages) {
  // The sentence cache is looked up by the language code alone, with a data-file context built
  // from the handle for this call.
  return get_cached_pdf_page_translations(data_file_context(app), target_language.code, pages);
}

// The resolver and the request go to the store together, so the store, not this body, turns the
// preset id into its cache identity; the display text is forwarded as received.
Result<std::optional<PageTranslationResult>> cmd_get_cached_page_translation(
    AppHandle& app, std::string preset_id, std::string model, TargetLanguage target_language,
    std::string doc_id, uint32_t page, std::string display_text) {
  return get_cached_page_translation(data_file_context(app), preset_identity_resolver(app),
                                     page_cache_request(preset_id, model, target_language, doc_id),
                                     page, display_text);
}

// Answers with page numbers; the pages to check are forwarded as sent, under the same request
// shape as the single-page lookup above.
Result<std::vector<uint32_t>> cmd_list_cached_page_translations(
    AppHandle& app, std::string preset_id, std::string model, TargetLanguage target_language,
    std::string doc_id, std::vector<PageCacheLookupInput> pages) {
  return list_cached_page_translations(
      data_file_context(app), preset_identity_resolver(app),
      page_cache_request(preset_id, model, target_language, doc_id), pages);
}

// Same request shape as the lookups, plus the one page number to clear.
Status cmd_clear_cached_page_translation(AppHandle& app, std::string preset_id,
                                         std::string model, TargetLanguage target_language,
                                         std::string doc_id, uint32_t page) {
  return clear_cached_page_translation(
      data_file_context(app), preset_identity_resolver(app),
      page_cache_request(preset_id, model, target_language, doc_id), page);
}

// No page number: the whole document's entries under this request are left to the store to clear.
Status cmd_clear_document_page_translations(AppHandle& app, std::string preset_id,
                                            std::string model, TargetLanguage target_language,
                                            std::string doc_id) {
  return clear_document_page_translations(
      data_file_context(app), preset_identity_resolver(app),
      page_cache_request(preset_id, model, target_language, doc_id));
}

// Takes no preset resolver: the summary and the two clearing commands below work on the data files
// alone.
Result<TranslationCacheSummary> cmd_get_translation_cache_summary(AppHandle& app) {
  return get_translation_cache_summary(data_file_context(app));
}

// Named by document id and language code as sent, not by preset or model.
Status cmd_clear_cached_book_language_translations(AppHandle& app, std::string doc_id,
                                                   std::string language_code) {
  return clear_cached_book_language_translations(data_file_context(app), doc_id, language_code);
}

Status cmd_clear_all_translation_cache(AppHandle& app) {
  return clear_all_translation_cache(data_file_context(app));
}

// The extraction writers are the only cache commands here that are handed the handle's clock; the
// readers below are not.
Status cmd_cache_pdf_extraction_page(AppHandle& app, std::string doc_id,
                                     std::string extraction_version,
                                     CachedPdfExtractionPagePayload page) {
  return cache_pdf_extraction_page(data_file_context(app), app.clock, doc_id, extraction_version,
                                   page);
}

Status cmd_cache_pdf_extraction_pages(AppHandle& app, std::string doc_id,
                                      std::string extraction_version,
                                      std::vector<CachedPdfExtractionPagePayload> pages) {
  return cache_pdf_extraction_pages(data_file_context(app), app.clock, doc_id,
                                    extraction_version, pages);
}

// The optional pages list is passed through as it arrived, so the store alone decides what an
// absent filter returns.
Result<std::vector<CachedPdfExtractionPagePayload>> cmd_get_cached_pdf_extraction_pages(
    AppHandle& app, std::string doc_id, std::string extraction_version,
    std::optional<std::vector<uint32_t>> pages) {
  return get_cached_pdf_extraction_pages(data_file_context(app), doc_id, extraction_version,
                                         pages);
}

// total_pages is forwarded with the document id and extraction version; the status comes entirely
// from the store.
Result<PdfExtractionStatus> cmd_get_cached_pdf_extraction_status(AppHandle& app,
                                                                 std::string doc_id,
                                                                 std::string extraction_version,
                                                                 uint32_t total_pages) {
  return get_cached_pdf_extraction_status(data_file_context(app), doc_id, extraction_version,
                                          total_pages);
}

}  // namespace tessary
