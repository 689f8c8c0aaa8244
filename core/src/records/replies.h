// Records that exist only to be sent to the interface: the results of the translation,
// look-up and test commands with their fallback trace, the cache summaries, and the payloads
// of the two fallback events. All are written as compact JSON and never read back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/record.h"
#include "records/library.h"

namespace tessary {

// Which presets a request tried. `last_error` is left out of the JSON when no attempt failed.
struct FallbackTrace {
  std::string requested_preset_id;
  std::string final_preset_id;  // the one that answered, or the last one tried
  bool used_fallback = false;   // the attempt that ended the request was not the first
  std::vector<std::string> attempted_preset_ids;
  uint64_t attempt_count = 0;
  std::optional<std::string> last_error;

  friend bool operator==(const FallbackTrace&, const FallbackTrace&) = default;
};

// One preset test. `detail` carries the failed exchange's error and is left out otherwise.
struct PresetTestResult {
  std::string preset_id;
  std::string label;
  bool ok = false;
  std::string message;
  std::optional<std::string> detail;
};

struct SentenceTranslation {
  std::string sid;
  std::string translation;
};

struct TranslationBatchResult {
  std::vector<SentenceTranslation> results;  // request order; an untranslated sentence has none
  FallbackTrace fallback_trace;
};

struct PageTranslationResult {
  uint32_t page = 0;
  std::string translated_text;
  bool is_cached = false;
  FallbackTrace fallback_trace;  // always an object; a cached page carries a one-attempt trace
};

struct SelectionTranslationResult {
  std::string translation;
  FallbackTrace fallback_trace;
};

struct WordLookupCommandResult {
  std::optional<std::string> phonetic;  // written as null when the model gave none
  std::vector<WordDefinitionResult> definitions;
  FallbackTrace fallback_trace;
};

struct CachedPdfPageTranslations {
  uint32_t page = 0;
  std::vector<SentenceTranslation> translations;
};

struct CachedLanguageSummary {
  std::string language_code;
  uint32_t cached_page_count = 0;
  bool is_legacy_only = false;  // cached only in the page cache, none in the sentence cache
};

struct CachedBookSummary {
  std::string doc_id;
  std::string title;
  std::optional<std::string> file_type;  // written as null when the library does not know it
  std::vector<CachedLanguageSummary> languages;
};

struct TranslationCacheSummary {
  uint64_t total_cache_size_bytes = 0;
  std::vector<CachedBookSummary> books;
};

struct PdfExtractionStatus {
  uint64_t cached_page_count = 0;
  bool is_complete = false;
};

struct OpenRouterKeyInfo {
  bool exists = false;
};

// "translation-fallback-progress"
struct FallbackProgressPayload {
  std::string request_id;
  std::string message;
};

// "translation-fallback-failure"; it has no message of its own.
struct FallbackFailurePayload {
  std::string request_id;
  FallbackTrace trace;
};

// Record writers: each appends one record's compact form.
void serialize_fallback_trace(std::string& out, const FallbackTrace& trace);
void serialize_preset_test_result(std::string& out, const PresetTestResult& result);
void serialize_sentence_translation(std::string& out, const SentenceTranslation& translation);
void serialize_page_translation_result(std::string& out, const PageTranslationResult& result);
void serialize_cached_pdf_page_translations(std::string& out, const CachedPdfPageTranslations& page);
void serialize_cached_book_summary(std::string& out, const CachedBookSummary& book);
void serialize_cached_language_summary(std::string& out, const CachedLanguageSummary& language);
void serialize_fallback_progress_payload(std::string& out, const FallbackProgressPayload& payload);
void serialize_fallback_failure_payload(std::string& out, const FallbackFailurePayload& payload);

// Reply encoders: each takes the finished result, releases it and returns the reply's text.
std::string encode_translation_batch_reply(TranslationBatchResult result);
std::string encode_page_translation_reply(PageTranslationResult result);
std::string encode_selection_translation_reply(SelectionTranslationResult result);
std::string encode_word_lookup_reply(WordLookupCommandResult result);
std::string encode_preset_test_result_reply(PresetTestResult result);
std::string encode_translation_cache_summary_reply(TranslationCacheSummary summary);
std::string encode_pdf_extraction_status_reply(uint64_t cached_page_count, bool is_complete);
std::string encode_openrouter_key_info_reply(bool exists);

// The replies that are lists of these records, or a record or null.
std::string encode_preset_test_results_reply(std::vector<PresetTestResult> results);
std::string encode_cached_pdf_page_translations_reply(std::vector<CachedPdfPageTranslations> pages);
std::string encode_cached_page_translation_reply(std::optional<PageTranslationResult> result);

}  // namespace tessary

namespace tessary::json {

template <>
struct RecordTraits<FallbackTrace> {
  using T = FallbackTrace;
  static constexpr std::string_view kName = "FallbackTrace";
  static constexpr auto kFields = std::tuple{
      field("requestedPresetId", &T::requested_preset_id),
      field("finalPresetId", &T::final_preset_id),
      field("usedFallback", &T::used_fallback),
      field("attemptedPresetIds", &T::attempted_preset_ids),
      field("attemptCount", &T::attempt_count),
      field("lastError", &T::last_error, Presence::OptionalOmitted),
  };
};

template <>
struct RecordTraits<PresetTestResult> {
  using T = PresetTestResult;
  static constexpr std::string_view kName = "PresetTestResult";
  static constexpr auto kFields = std::tuple{
      field("presetId", &T::preset_id),
      field("label", &T::label),
      field("ok", &T::ok),
      field("message", &T::message),
      field("detail", &T::detail, Presence::OptionalOmitted),
  };
};

template <>
struct RecordTraits<SentenceTranslation> {
  using T = SentenceTranslation;
  static constexpr std::string_view kName = "SentenceTranslation";
  static constexpr auto kFields =
      std::tuple{field("sid", &T::sid), field("translation", &T::translation)};
};

template <>
struct RecordTraits<TranslationBatchResult> {
  using T = TranslationBatchResult;
  static constexpr std::string_view kName = "TranslationBatchResult";
  static constexpr auto kFields =
      std::tuple{field("results", &T::results), field("fallbackTrace", &T::fallback_trace)};
};

template <>
struct RecordTraits<PageTranslationResult> {
  using T = PageTranslationResult;
  static constexpr std::string_view kName = "PageTranslationResult";
  static constexpr auto kFields = std::tuple{
      field("page", &T::page),
      field("translatedText", &T::translated_text),
      field("isCached", &T::is_cached),
      field("fallbackTrace", &T::fallback_trace),
  };
};

template <>
struct RecordTraits<SelectionTranslationResult> {
  using T = SelectionTranslationResult;
  static constexpr std::string_view kName = "SelectionTranslationResult";
  static constexpr auto kFields =
      std::tuple{field("translation", &T::translation), field("fallbackTrace", &T::fallback_trace)};
};

template <>
struct RecordTraits<WordLookupCommandResult> {
  using T = WordLookupCommandResult;
  static constexpr std::string_view kName = "WordLookupCommandResult";
  static constexpr auto kFields = std::tuple{
      field("phonetic", &T::phonetic, Presence::Optional),
      field("definitions", &T::definitions),
      field("fallbackTrace", &T::fallback_trace),
  };
};

template <>
struct RecordTraits<CachedPdfPageTranslations> {
  using T = CachedPdfPageTranslations;
  static constexpr std::string_view kName = "CachedPdfPageTranslations";
  static constexpr auto kFields =
      std::tuple{field("page", &T::page), field("translations", &T::translations)};
};

template <>
struct RecordTraits<CachedLanguageSummary> {
  using T = CachedLanguageSummary;
  static constexpr std::string_view kName = "CachedLanguageSummary";
  static constexpr auto kFields = std::tuple{
      field("languageCode", &T::language_code),
      field("cachedPageCount", &T::cached_page_count),
      field("isLegacyOnly", &T::is_legacy_only),
  };
};

template <>
struct RecordTraits<CachedBookSummary> {
  using T = CachedBookSummary;
  static constexpr std::string_view kName = "CachedBookSummary";
  static constexpr auto kFields = std::tuple{
      field("docId", &T::doc_id),
      field("title", &T::title),
      field("fileType", &T::file_type, Presence::Optional),
      field("languages", &T::languages),
  };
};

template <>
struct RecordTraits<TranslationCacheSummary> {
  using T = TranslationCacheSummary;
  static constexpr std::string_view kName = "TranslationCacheSummary";
  static constexpr auto kFields = std::tuple{
      field("totalCacheSizeBytes", &T::total_cache_size_bytes),
      field("books", &T::books),
  };
};

template <>
struct RecordTraits<PdfExtractionStatus> {
  using T = PdfExtractionStatus;
  static constexpr std::string_view kName = "PdfExtractionStatus";
  static constexpr auto kFields =
      std::tuple{field("cachedPageCount", &T::cached_page_count), field("isComplete", &T::is_complete)};
};

template <>
struct RecordTraits<OpenRouterKeyInfo> {
  static constexpr std::string_view kName = "OpenRouterKeyInfo";
  static constexpr auto kFields = std::tuple{field("exists", &OpenRouterKeyInfo::exists)};
};

template <>
struct RecordTraits<FallbackProgressPayload> {
  using T = FallbackProgressPayload;
  static constexpr std::string_view kName = "FallbackProgressPayload";
  static constexpr auto kFields =
      std::tuple{field("requestId", &T::request_id), field("message", &T::message)};
};

template <>
struct RecordTraits<FallbackFailurePayload> {
  using T = FallbackFailurePayload;
  static constexpr std::string_view kName = "FallbackFailurePayload";
  static constexpr auto kFields =
      std::tuple{field("requestId", &T::request_id), field("trace", &T::trace)};
};

}  // namespace tessary::json
