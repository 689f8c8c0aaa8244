// The three local caches ("translation_cache.json", "page_translation_cache.json",
// "pdf_extraction_cache.json") and the extracted-page form the interface hands over and gets
// back. Every field is required; one malformed entry makes the whole file unreadable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "common/result.h"
#include "json/record.h"
#include "json/timestamp.h"
#include "json/value.h"
#include "records/annotations.h"

namespace tessary {

// A page-level translation entry; its JSON keys are the camelCase names in its `RecordTraits`
// table, and all eight are required.
struct CachedPageTranslation {
  uint32_t page = 0;
  std::string translated_text;
  std::string source_hash;
  std::string provider_id;  // the preset's cache identity, not a provider account id
  std::string model;
  std::string language;
  std::string prompt_version;
  Timestamp cached_at;

  friend bool operator==(const CachedPageTranslation&, const CachedPageTranslation&) = default;
};

// One extracted paragraph, written under the keys "pid", "page", "source" and "rects"; `rects`
// holds `RectRecord` values from annotations.h.
struct CachedPdfParagraphRecord {
  std::string pid;  // opaque to the core
  uint32_t page = 0;
  std::string source;
  std::vector<RectRecord> rects;

  friend bool operator==(const CachedPdfParagraphRecord&, const CachedPdfParagraphRecord&) = default;
};

// One extracted page as stored; the interface never sees `cached_at`.
struct CachedPdfExtractionPageRecord {
  // The page number inside the stored page; it is kept apart from the string key that the page is
  // filed under in `PdfExtractionCache`.
  uint32_t page = 0;
  std::vector<CachedPdfParagraphRecord> paragraphs;
  std::vector<std::string> watermarks;
  Timestamp cached_at;

  friend bool operator==(const CachedPdfExtractionPageRecord&,
                         const CachedPdfExtractionPageRecord&) = default;
};

// One extracted page as the interface exchanges it: the stored page without its timestamp.
struct CachedPdfExtractionPagePayload {
  uint32_t page = 0;
  std::vector<CachedPdfParagraphRecord> paragraphs;
  std::vector<std::string> watermarks;

  friend bool operator==(const CachedPdfExtractionPagePayload&,
                         const CachedPdfExtractionPagePayload&) = default;
};

// Sentence cache key to the translated text of that sentence.
struct CachedTranslations {
  json::StringMap<std::string> entries;

  friend bool operator==(const CachedTranslations&, const CachedTranslations&) = default;
};

struct PageTranslationCache {
  // Each value repeats its own page number in `page`, separately from the string key it is stored
  // under.
  json::StringMap<CachedPageTranslation> entries;

  friend bool operator==(const PageTranslationCache&, const PageTranslationCache&) = default;
};

struct PdfExtractionCache {
  // The values keep `cached_at`; turning one into the interface payload drops only that field.
  json::StringMap<CachedPdfExtractionPageRecord> entries;

  friend bool operator==(const PdfExtractionCache&, const PdfExtractionCache&) = default;
};

// Each reader takes the whole file text, and one bad entry fails the whole read. Each writer gives
// the pretty form of the whole cache.
[[nodiscard]] Result<CachedTranslations> deserialize_cached_translations(std::string_view text);
std::string serialize_cached_translations_pretty(const CachedTranslations& cache);
[[nodiscard]] Result<PageTranslationCache> deserialize_page_translation_cache(std::string_view text);
std::string serialize_page_translation_cache_pretty(const PageTranslationCache& cache);
[[nodiscard]] Result<PdfExtractionCache> deserialize_pdf_extraction_cache(std::string_view text);
std::string serialize_pdf_extraction_cache_pretty(const PdfExtractionCache& cache);

// Reads and writes one page-translation entry alone, outside its cache map, with the same eight
// required keys.
[[nodiscard]] Result<CachedPageTranslation> deserialize_cached_page_translation(std::string_view text);
std::string serialize_cached_page_translation_pretty(const CachedPageTranslation& entry);
CachedPageTranslation clone_cached_page_translation(const CachedPageTranslation& entry);
// Uses the table order below: "page" gives 0, "translatedText" gives 1 and "cachedAt" gives 7,
// while an unknown key gives none.
std::optional<size_t> identify_cached_page_translation_field(std::string_view key);

[[nodiscard]] Result<CachedPdfExtractionPageRecord> deserialize_cached_pdf_extraction_page_record(
    std::string_view text);
std::string serialize_cached_pdf_extraction_page_record_pretty(const CachedPdfExtractionPageRecord& page);

// Paragraphs can be written pretty or compact. The two `from_` readers take a value that is
// already parsed, in its object form or its array form.
[[nodiscard]] Result<CachedPdfParagraphRecord> deserialize_cached_pdf_paragraph_record(std::string_view text);
std::string serialize_cached_pdf_paragraph_record_pretty(const CachedPdfParagraphRecord& paragraph);
std::string serialize_cached_pdf_paragraph_record(const CachedPdfParagraphRecord& paragraph);
[[nodiscard]] Result<CachedPdfParagraphRecord> cached_pdf_paragraph_record_from_object(const json::Value& value);
[[nodiscard]] Result<CachedPdfParagraphRecord> cached_pdf_paragraph_record_from_array(const json::Value& value);

// The payload has only a compact writer plus value readers, and its table has no "cachedAt" key.
std::string serialize_cached_pdf_extraction_page_payload(const CachedPdfExtractionPagePayload& payload);
[[nodiscard]] Result<CachedPdfExtractionPagePayload> cached_pdf_extraction_page_payload_from_object(
    const json::Value& value);
[[nodiscard]] Result<CachedPdfExtractionPagePayload> cached_pdf_extraction_page_payload_from_array(
    const json::Value& value);

}  // namespace tessary

namespace tessary::json {

template <>
struct RecordTraits<CachedPageTranslation> {
  using T = CachedPageTranslation;
  static constexpr std::string_view kName = "CachedPageTranslation";
  // The table order sets the positions that `identify_cached_page_translation_field` reports, and
  // it maps each snake_case member to a camelCase key.
  static constexpr auto kFields = std::tuple{
      field("page", &T::page),
      field("translatedText", &T::translated_text),
      field("sourceHash", &T::source_hash),
      field("providerId", &T::provider_id),
      field("model", &T::model),
      field("language", &T::language),
      field("promptVersion", &T::prompt_version),
      field("cachedAt", &T::cached_at),
  };
};

template <>
struct RecordTraits<CachedPdfParagraphRecord> {
  using T = CachedPdfParagraphRecord;
  static constexpr std::string_view kName = "CachedPdfParagraphRecord";
  static constexpr auto kFields = std::tuple{
      field("pid", &T::pid),
      field("page", &T::page),
      field("source", &T::source),
      field("rects", &T::rects),
  };
};

template <>
struct RecordTraits<CachedPdfExtractionPageRecord> {
  using T = CachedPdfExtractionPageRecord;
  static constexpr std::string_view kName = "CachedPdfExtractionPageRecord";
  // This matches the payload table below except for the trailing "cachedAt", so a record and its
  // payload agree on the first three keys.
  static constexpr auto kFields = std::tuple{
      field("page", &T::page),
      field("paragraphs", &T::paragraphs),
      field("watermarks", &T::watermarks),
      field("cachedAt", &T::cached_at),
  };
};

template <>
struct RecordTraits<CachedPdfExtractionPagePayload> {
  using T = CachedPdfExtractionPagePayload;
  static constexpr std::string_view kName = "CachedPdfExtractionPagePayload";
  static constexpr auto kFields = std::tuple{
      field("page", &T::page),
      field("paragraphs", &T::paragraphs),
      field("watermarks", &T::watermarks),
  };
};

template <>
struct RecordTraits<CachedTranslations> {
  static constexpr std::string_view kName = "CachedTranslations";
  // The file is therefore one object whose single required key "entries" maps each sentence key to
  // its text.
  static constexpr auto kFields = std::tuple{field("entries", &CachedTranslations::entries)};
};

template <>
struct RecordTraits<PageTranslationCache> {
  static constexpr std::string_view kName = "PageTranslationCache";
  // As above, the file wraps the map in a single required "entries" key.
  static constexpr auto kFields = std::tuple{field("entries", &PageTranslationCache::entries)};
};

template <>
struct RecordTraits<PdfExtractionCache> {
  static constexpr std::string_view kName = "PdfExtractionCache";
  // "entries" maps each string key to a full stored page, including its "cachedAt" timestamp.
  static constexpr auto kFields = std::tuple{field("entries", &PdfExtractionCache::entries)};
};

}  // namespace tessary::json
