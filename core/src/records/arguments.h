// Small records that arrive inside command arguments, read only from the parsed argument
// value. Texts are taken exactly as sent; what an empty one means is the command's business.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "common/result.h"
#include "json/record.h"
#include "json/value.h"

namespace tessary {

// The target language of a request: label first, then code ([label, code] as an array), the
// reverse of `SettingsLanguage`; the two are never converted into each other by position.
struct TargetLanguage {
  std::string label;  // the prompts name the language by it
  std::string code;   // the language part of the cache keys

  friend bool operator==(const TargetLanguage&, const TargetLanguage&) = default;
};

// One sentence or paragraph to translate.
struct TranslateSentence {
  std::string sid;
  std::string text;

  friend bool operator==(const TranslateSentence&, const TranslateSentence&) = default;
};

// One page to look up in the page translation cache.
struct PageCacheLookupInput {
  uint32_t page = 0;
  std::string display_text;

  friend bool operator==(const PageCacheLookupInput&, const PageCacheLookupInput&) = default;
};

// One PDF page with its sentences, to look up in the sentence translation cache.
struct CachedPdfPageLookupInput {
  uint32_t page = 0;
  std::vector<TranslateSentence> paragraphs;  // in page order; may be empty

  friend bool operator==(const CachedPdfPageLookupInput&, const CachedPdfPageLookupInput&) = default;
};

[[nodiscard]] Result<TargetLanguage> target_language_from_object(const json::Value& value);
[[nodiscard]] Result<TargetLanguage> target_language_from_array(const json::Value& value);
[[nodiscard]] Result<TranslateSentence> translate_sentence_from_object(const json::Value& value);
[[nodiscard]] Result<TranslateSentence> translate_sentence_from_array(const json::Value& value);
[[nodiscard]] Result<PageCacheLookupInput> page_cache_lookup_input_from_object(const json::Value& value);
[[nodiscard]] Result<PageCacheLookupInput> page_cache_lookup_input_from_array(const json::Value& value);
[[nodiscard]] Result<CachedPdfPageLookupInput> cached_pdf_page_lookup_input_from_object(
    const json::Value& value);
[[nodiscard]] Result<CachedPdfPageLookupInput> cached_pdf_page_lookup_input_from_array(
    const json::Value& value);

// Appends {"sid":…,"text":…} with no white space.
void serialize_translate_sentence(std::string& out, const TranslateSentence& sentence);
// The sentences as one compact JSON array ("[]" when empty): the input JSON of a sentence prompt.
std::string serialize_translate_sentence(std::span<const TranslateSentence> sentences);

}  // namespace tessary

namespace tessary::json {

template <>
struct RecordTraits<TargetLanguage> {
  using T = TargetLanguage;
  static constexpr std::string_view kName = "TargetLanguage";
  static constexpr auto kFields = std::tuple{field("label", &T::label), field("code", &T::code)};
};

template <>
struct RecordTraits<TranslateSentence> {
  using T = TranslateSentence;
  static constexpr std::string_view kName = "TranslateSentence";
  static constexpr auto kFields = std::tuple{field("sid", &T::sid), field("text", &T::text)};
};

template <>
struct RecordTraits<PageCacheLookupInput> {
  using T = PageCacheLookupInput;
  static constexpr std::string_view kName = "PageCacheLookupInput";
  static constexpr auto kFields =
      std::tuple{field("page", &T::page), field("displayText", &T::display_text)};
};

template <>
struct RecordTraits<CachedPdfPageLookupInput> {
  using T = CachedPdfPageLookupInput;
  static constexpr std::string_view kName = "CachedPdfPageLookupInput";
  static constexpr auto kFields =
      std::tuple{field("page", &T::page), field("paragraphs", &T::paragraphs)};
};

}  // namespace tessary::json
