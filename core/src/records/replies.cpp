/*
 * Writes the reply and event records declared in the header as compact JSON. The serialize_
 * functions append one record to a caller's buffer, so several records can be joined into one
 * text. The encode_ functions take a whole result by value and return a fresh string. Each
 * record's key names, and whether an empty optional is left out or written as null, follow its
 * RecordTraits entry.
 */
#include "records/replies.h"

#include <utility>

namespace tessary {

// Appends after whatever out already holds, so a caller wanting this record alone starts from an
// empty string.
void serialize_fallback_trace(std::string& out, const FallbackTrace& trace) {
  json::append_compact(out, trace);
}
void serialize_preset_test_result(std::string& out, const PresetTestResult& result) {
  json::append_compact(out, result);
}
void serialize_sentence_translation(std::string& out, const SentenceTranslation& translation) {
  json::append_compact(out, translation);
}
void serialize_page_translation_result(std::string& out, const PageTranslationResult& result) {
  json::append_compact(out, result);
}
void serialize_cached_pdf_page_translations(std::string& out, const CachedPdfPageTranslations& page) {
  json::append_compact(out, page);
}
void serialize_cached_book_summary(std::string& out, const CachedBookSummary& book) {
  json::append_compact(out, book);
}
void serialize_cached_language_summary(std::string& out, const CachedLanguageSummary& language) {
  json::append_compact(out, language);
}
void serialize_fallback_progress_payload(std::string& out, const FallbackProgressPayload& payload) {
  json::append_compact(out, payload);
}
void serialize_fallback_failure_payload(std::string& out, const FallbackFailurePayload& payload) {
  json::append_compact(out, payload);
}

// The encoders own their input so that a command can hand its result over and forget it; the
// record is released when the encoder returns.
std::string encode_translation_batch_reply(TranslationBatchResult result) {
  return json::write_compact(result);
}
std::string encode_page_translation_reply(PageTranslationResult result) {
  return json::write_compact(result);
}
std::string encode_selection_translation_reply(SelectionTranslationResult result) {
  return json::write_compact(result);
}
std::string encode_word_lookup_reply(WordLookupCommandResult result) {
  return json::write_compact(result);
}
std::string encode_preset_test_result_reply(PresetTestResult result) {
  return json::write_compact(result);
}
std::string encode_translation_cache_summary_reply(TranslationCacheSummary summary) {
  return json::write_compact(summary);
}
// Builds the record from two plain values, so 12 and false give a reply with cachedPageCount 12
// and isComplete false.
std::string encode_pdf_extraction_status_reply(uint64_t cached_page_count, bool is_complete) {
  return json::write_compact(
      PdfExtractionStatus{.cached_page_count = cached_page_count, .is_complete = is_complete});
}
// Only whether a key exists is sent; the record has no field for the key itself.
std::string encode_openrouter_key_info_reply(bool exists) {
  return json::write_compact(OpenRouterKeyInfo{.exists = exists});
}

// Written as a JSON array in the vector's order; an empty vector gives an empty array.
std::string encode_preset_test_results_reply(std::vector<PresetTestResult> results) {
  return json::write_compact(results);
}
std::string encode_cached_pdf_page_translations_reply(std::vector<CachedPdfPageTranslations> pages) {
  return json::write_compact(pages);
}
// An empty optional becomes a JSON null reply; otherwise the page record is written as in the
// single-page reply.
std::string encode_cached_page_translation_reply(std::optional<PageTranslationResult> result) {
  return json::write_compact(result);
}

}  // namespace tessary
