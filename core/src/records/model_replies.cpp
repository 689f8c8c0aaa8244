/*
 * These readers cover the model services' answers, and each parses one whole text into one record
 * through `read_text`, with any failure returned as the `Result` error. No writers exist for these
 * records.
 */
#include "records/model_replies.h"

namespace tessary {

Result<ChatCompletionResponse> deserialize_chat_completion_response(std::string_view text) {
  return json::read_text<ChatCompletionResponse>(text);
}
Result<ChatCompletionChoice> deserialize_chat_completion_choice(std::string_view text) {
  return json::read_text<ChatCompletionChoice>(text);
}
Result<ChatCompletionMessage> deserialize_chat_completion_message(std::string_view text) {
  return json::read_text<ChatCompletionMessage>(text);
}
Result<ModelListResponse> deserialize_model_list_response(std::string_view text) {
  return json::read_text<ModelListResponse>(text);
}
Result<ModelRecord> deserialize_model_record(std::string_view text) {
  return json::read_text<ModelRecord>(text);
}
Result<FlexibleTranslationResult> deserialize_flexible_translation_result(std::string_view text) {
  return json::read_text<FlexibleTranslationResult>(text);
}
// A missing "phonetic" leaves it empty, but "definitions" must be present, even if only as an
// empty array.
Result<WordLookupResult> deserialize_word_lookup_result(std::string_view text) {
  return json::read_text<WordLookupResult>(text);
}
// The whole text must be one JSON array. Each element is read by the `FlexibleTranslationResult`
// table, where the translation may come under "translation", "text", "translated" or
// "translated_text".
Result<std::vector<FlexibleTranslationResult>> deserialize_flexible_translation_results(
    std::string_view text) {
  return json::read_text<std::vector<FlexibleTranslationResult>>(text);
}

}  // namespace tessary
