/*
 * Serialisation entry points for the cache files and their parts. Whole caches are read from text
 * and written pretty. Single entries and extraction pages are handled the same way. The paragraph
 * record and the extraction page payload are also written compact and read from parsed object or
 * array values. Each function forwards to the generic JSON readers and writers, which are driven
 * by the type's RecordTraits.
 */
#include "records/caches.h"

#include "records/field_lookup.h"

namespace tessary {

Result<CachedTranslations> deserialize_cached_translations(std::string_view text) {
  // A text that fails to parse or to match the record comes back as the Result's error.
  return json::read_text<CachedTranslations>(text);
}
std::string serialize_cached_translations_pretty(const CachedTranslations& cache) {
  return json::write_pretty(cache);
}
Result<PageTranslationCache> deserialize_page_translation_cache(std::string_view text) {
  // The page translation cache file is read whole, like the other cache files.
  return json::read_text<PageTranslationCache>(text);
}
std::string serialize_page_translation_cache_pretty(const PageTranslationCache& cache) {
  return json::write_pretty(cache);
}
Result<PdfExtractionCache> deserialize_pdf_extraction_cache(std::string_view text) {
  return json::read_text<PdfExtractionCache>(text);
}
std::string serialize_pdf_extraction_cache_pretty(const PdfExtractionCache& cache) {
  // Cache files are always written in the pretty layout, and entries written inside them follow
  // the same RecordTraits.
  return json::write_pretty(cache);
}

Result<CachedPageTranslation> deserialize_cached_page_translation(std::string_view text) {
  // Reads one page entry on its own, outside the cache that normally holds it.
  return json::read_text<CachedPageTranslation>(text);
}
std::string serialize_cached_page_translation_pretty(const CachedPageTranslation& entry) {
  return json::write_pretty(entry);
}
// Six texts, a page number and a timestamp: a plain copy shares nothing with the map.
CachedPageTranslation clone_cached_page_translation(const CachedPageTranslation& entry) {
  return entry;
}
std::optional<size_t> identify_cached_page_translation_field(std::string_view key) {
  // Matched against the JSON field names from RecordTraits, not the C++ member names.
  return records_detail::identify_field<CachedPageTranslation>(key);
}

Result<CachedPdfExtractionPageRecord> deserialize_cached_pdf_extraction_page_record(
    std::string_view text) {
  return json::read_text<CachedPdfExtractionPageRecord>(text);
}
std::string serialize_cached_pdf_extraction_page_record_pretty(const CachedPdfExtractionPageRecord& page) {
  return json::write_pretty(page);
}

Result<CachedPdfParagraphRecord> deserialize_cached_pdf_paragraph_record(std::string_view text) {
  return json::read_text<CachedPdfParagraphRecord>(text);
}
std::string serialize_cached_pdf_paragraph_record_pretty(const CachedPdfParagraphRecord& paragraph) {
  return json::write_pretty(paragraph);
}
std::string serialize_cached_pdf_paragraph_record(const CachedPdfParagraphRecord& paragraph) {
  // Compact, with no white space, for use inside a larger reply; the pretty form above is for
  // files.
  return json::write_compact(paragraph);
}
Result<CachedPdfParagraphRecord> cached_pdf_paragraph_record_from_object(const json::Value& value) {
  // Object form, keyed by field name.
  return json::read_object_value<CachedPdfParagraphRecord>(value);
}
Result<CachedPdfParagraphRecord> cached_pdf_paragraph_record_from_array(const json::Value& value) {
  // Array form, with fields by position in RecordTraits order.
  return json::read_array_value<CachedPdfParagraphRecord>(value);
}

std::string serialize_cached_pdf_extraction_page_payload(const CachedPdfExtractionPagePayload& payload) {
  // The payload has only a compact writer, with no pretty or text form here.
  return json::write_compact(payload);
}
Result<CachedPdfExtractionPagePayload> cached_pdf_extraction_page_payload_from_object(
    const json::Value& value) {
  return json::read_object_value<CachedPdfExtractionPagePayload>(value);
}
Result<CachedPdfExtractionPagePayload> cached_pdf_extraction_page_payload_from_array(
    const json::Value& value) {
  return json::read_array_value<CachedPdfExtractionPagePayload>(value);
}

}  // namespace tessary
