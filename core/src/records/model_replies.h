// What the model services answer, as the engine reads it: chat completions, model lists, the
// answer to a sentence batch and a word look-up. Read only, always from text; every key a
// record does not need is skipped.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "common/result.h"
#include "json/record.h"
#include "json/value.h"
#include "records/library.h"

namespace tessary {

struct ChatCompletionMessage {
  // Whatever the service sent (a string, null, an array of text parts, ...); the engine
  // interprets it. The key itself is required.
  json::Value content;

  friend bool operator==(const ChatCompletionMessage&, const ChatCompletionMessage&) = default;
};

struct ChatCompletionChoice {
  ChatCompletionMessage message;

  friend bool operator==(const ChatCompletionChoice&, const ChatCompletionChoice&) = default;
};

struct ChatCompletionResponse {
  std::vector<ChatCompletionChoice> choices;  // may be empty

  friend bool operator==(const ChatCompletionResponse&, const ChatCompletionResponse&) = default;
};

struct ModelRecord {
  std::string id;

  friend bool operator==(const ModelRecord&, const ModelRecord&) = default;
};

struct ModelListResponse {
  std::vector<ModelRecord> data;  // may be empty

  friend bool operator==(const ModelListResponse&, const ModelListResponse&) = default;
};

// One translated sentence as a model returns it. Models name the translation under any of
// four keys; exactly one of them may appear.
struct FlexibleTranslationResult {
  std::string sid;
  std::optional<std::string> translation;

  friend bool operator==(const FlexibleTranslationResult&, const FlexibleTranslationResult&) = default;
};

struct WordLookupResult {
  std::optional<std::string> phonetic;
  std::vector<WordDefinitionResult> definitions;  // may be empty

  friend bool operator==(const WordLookupResult&, const WordLookupResult&) = default;
};

[[nodiscard]] Result<ChatCompletionResponse> deserialize_chat_completion_response(std::string_view text);
[[nodiscard]] Result<ChatCompletionChoice> deserialize_chat_completion_choice(std::string_view text);
[[nodiscard]] Result<ChatCompletionMessage> deserialize_chat_completion_message(std::string_view text);
[[nodiscard]] Result<ModelListResponse> deserialize_model_list_response(std::string_view text);
[[nodiscard]] Result<ModelRecord> deserialize_model_record(std::string_view text);
[[nodiscard]] Result<FlexibleTranslationResult> deserialize_flexible_translation_result(
    std::string_view text);
[[nodiscard]] Result<WordLookupResult> deserialize_word_lookup_result(std::string_view text);
// A sentence-batch answer: one JSON array of results, the whole text.
[[nodiscard]] Result<std::vector<FlexibleTranslationResult>> deserialize_flexible_translation_results(
    std::string_view text);

}  // namespace tessary

namespace tessary::json {

template <>
struct RecordTraits<ChatCompletionMessage> {
  static constexpr std::string_view kName = "ChatCompletionMessage";
  static constexpr auto kFields = std::tuple{field("content", &ChatCompletionMessage::content)};
};

template <>
struct RecordTraits<ChatCompletionChoice> {
  static constexpr std::string_view kName = "ChatCompletionChoice";
  static constexpr auto kFields = std::tuple{field("message", &ChatCompletionChoice::message)};
};

template <>
struct RecordTraits<ChatCompletionResponse> {
  static constexpr std::string_view kName = "ChatCompletionResponse";
  static constexpr auto kFields = std::tuple{field("choices", &ChatCompletionResponse::choices)};
};

template <>
struct RecordTraits<ModelRecord> {
  static constexpr std::string_view kName = "ModelRecord";
  static constexpr auto kFields = std::tuple{field("id", &ModelRecord::id)};
};

template <>
struct RecordTraits<ModelListResponse> {
  static constexpr std::string_view kName = "ModelListResponse";
  static constexpr auto kFields = std::tuple{field("data", &ModelListResponse::data)};
};

template <>
struct RecordTraits<FlexibleTranslationResult> {
  using T = FlexibleTranslationResult;
  static constexpr std::string_view kName = "FlexibleTranslationResult";
  static constexpr auto kFields = std::tuple{
      field("sid", &T::sid),
      field("translation", &T::translation, Presence::Optional, "text", "translated",
            "translated_text"),
  };
};

template <>
struct RecordTraits<WordLookupResult> {
  using T = WordLookupResult;
  static constexpr std::string_view kName = "WordLookupResult";
  static constexpr auto kFields = std::tuple{
      field("phonetic", &T::phonetic, Presence::Optional),
      field("definitions", &T::definitions),
  };
};

}  // namespace tessary::json
