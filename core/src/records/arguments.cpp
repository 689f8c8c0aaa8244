/*
 * Readers for command-argument records from a parsed value, in object or array form, plus the
 * compact writer that turns sentences into the JSON input of a sentence prompt. In the array form,
 * fields are read in RecordTraits order.
 */
#include "records/arguments.h"

namespace tessary {

Result<TargetLanguage> target_language_from_object(const json::Value& value) {
  return json::read_object_value<TargetLanguage>(value);
}
Result<TargetLanguage> target_language_from_array(const json::Value& value) {
  return json::read_array_value<TargetLanguage>(value);
}
Result<TranslateSentence> translate_sentence_from_object(const json::Value& value) {
  return json::read_object_value<TranslateSentence>(value);
}
Result<TranslateSentence> translate_sentence_from_array(const json::Value& value) {
  return json::read_array_value<TranslateSentence>(value);
}
Result<PageCacheLookupInput> page_cache_lookup_input_from_object(const json::Value& value) {
  return json::read_object_value<PageCacheLookupInput>(value);
}
Result<PageCacheLookupInput> page_cache_lookup_input_from_array(const json::Value& value) {
  return json::read_array_value<PageCacheLookupInput>(value);
}
Result<CachedPdfPageLookupInput> cached_pdf_page_lookup_input_from_object(const json::Value& value) {
  return json::read_object_value<CachedPdfPageLookupInput>(value);
}
Result<CachedPdfPageLookupInput> cached_pdf_page_lookup_input_from_array(const json::Value& value) {
  return json::read_array_value<CachedPdfPageLookupInput>(value);
}

void serialize_translate_sentence(std::string& out, const TranslateSentence& sentence) {
  // Appends to `out` so the list writer builds one string without a temporary for each sentence.
  json::append_compact(out, sentence);
}

std::string serialize_translate_sentence(std::span<const TranslateSentence> sentences) {
  std::string out = "[";
  for (size_t i = 0; i < sentences.size(); ++i) {
    // The comma goes only before every element after the first, so two sentences give
    // [{...},{...}].
    if (i > 0) out.push_back(',');
    serialize_translate_sentence(out, sentences[i]);
  }
  // The closing bracket is added even when no element was written.
  out.push_back(']');
  return out;
}

}  // namespace tessary
