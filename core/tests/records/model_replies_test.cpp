/*
 * Checks the readers for chat-completion replies, model lists, translation batches and word
 * lookups against a table of replies, then the limits on nesting. Each probe wires only a text
 * reader, so every table case runs once through `run_cases` and is compared either with the record
 * written back in compact form or with the whole error message, position included. The nesting
 * test builds replies around nested content arrays and expects reading to stop at level 128,
 * whether the deep value is kept or skipped. The last test builds a value a million arrays deep in
 * memory and checks that releasing it finishes.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "json/value.h"
#include "record_cases.h"
#include "records/model_replies.h"

namespace tessary {
namespace {

using testing::kFails;
using testing::kReads;
using testing::ReadCase;
using testing::Way;

// The object and array readers are null, so these probes answer only `Way::Text`; a `Value` or
// `Both` case would get `<no value reader>` and fail its expected text.
constexpr auto kResponse =
    testing::probe<ChatCompletionResponse, &deserialize_chat_completion_response, nullptr, nullptr>;
constexpr auto kChoice = testing::probe<ChatCompletionChoice, &deserialize_chat_completion_choice, nullptr, nullptr>;
constexpr auto kMessage =
    testing::probe<ChatCompletionMessage, &deserialize_chat_completion_message, nullptr, nullptr>;
constexpr auto kModels = testing::probe<ModelListResponse, &deserialize_model_list_response, nullptr, nullptr>;
constexpr auto kModel = testing::probe<ModelRecord, &deserialize_model_record, nullptr, nullptr>;
constexpr auto kResult =
    testing::probe<FlexibleTranslationResult, &deserialize_flexible_translation_result, nullptr, nullptr>;
// Reads a whole batch, a top-level array of results, so the batch cases exercise both the list and
// each element; `kResult` reads one element alone.
constexpr auto kBatch = testing::probe<std::vector<FlexibleTranslationResult>,
                                       &deserialize_flexible_translation_results, nullptr, nullptr>;
constexpr auto kLookup = testing::probe<WordLookupResult, &deserialize_word_lookup_result, nullptr, nullptr>;

// Read records are shown in their compact form, which only these tests write.
const ReadCase kModelReplyCases[] = {
    {kResponse, Way::Text,
     R"({"id":"x","model":"m","choices":[{"index":0,"message":{"role":"assistant","content":"Hi"}}]})", kReads,
     R"({"choices":[{"message":{"content":"Hi"}}]})"},
    {kResponse, Way::Text, R"({"choices":[]})", kReads, R"({"choices":[]})"},
    {kResponse, Way::Text, R"({})", kFails, "missing field `choices` at line 1 column 2"},
    {kResponse, Way::Text, R"({"choices":[{"message":{"role":"assistant"}}]})", kFails,
     "missing field `content` at line 1 column 43"},
    {kResponse, Way::Text, R"({"choices":[{"message":{"content":"a","content":"b"}}]})", kFails,
     "duplicate field `content` at line 1 column 47"},
    {kResponse, Way::Text, R"({"choices":[],"choices":[]})", kFails, "duplicate field `choices` at line 1 column 23"},
    {kResponse, Way::Text, "{\"choices\":[]}\n\t \r\n", kReads, R"({"choices":[]})"},
    {kResponse, Way::Text, R"({"choices":[]}data: [DONE])", kFails, "trailing characters at line 1 column 15"},
    {kResponse, Way::Text, R"({"choices":{}})", kFails, "invalid type: map, expected a sequence at line 1 column 11"},
    {kResponse, Way::Text, R"({"choices":[{}]})", kFails, "missing field `message` at line 1 column 14"},
    {kResponse, Way::Text, R"({"choices":[{"message":"Hi"}]})", kFails,
     "invalid type: string \"Hi\", expected struct ChatCompletionMessage at line 1 column 27"},
    {kResponse, Way::Text, R"([])", kFails,
     "invalid length 0, expected struct ChatCompletionResponse with 1 element at line 1 column 2"},
    {kResponse, Way::Text, R"([[[["Hi"]]]])", kReads, R"({"choices":[{"message":{"content":"Hi"}}]})"},
    {kResponse, Way::Text, R"("error")", kFails,
     "invalid type: string \"error\", expected struct ChatCompletionResponse at line 1 column 7"},
    {kResponse, Way::Text, "", kFails, "EOF while parsing a value at line 1 column 0"},
    {kResponse, Way::Text, "{\"choices\":[\n{\"message\":{\"content\":\"Hi\"}}\n", kFails,
     "EOF while parsing a list at line 3 column 0"},

    {kChoice, Way::Text, R"({"message":{"content":1.5},"message":{}})", kFails, "duplicate field `message` at line 1 column 36"},
    {kChoice, Way::Text, R"([])", kFails, "invalid length 0, expected struct ChatCompletionChoice with 1 element at line 1 column 2"},
    {kChoice, Way::Text, R"(1)", kFails, "invalid type: integer `1`, expected struct ChatCompletionChoice at line 1 column 1"},
    // `content` is whatever the service sent.
    {kMessage, Way::Text, R"({"role":"assistant","content":null})", kReads, R"({"content":null})"},
    {kMessage, Way::Text, R"({"content":[{"type":"text","text":"Hi"}]})", kReads, R"({"content":[{"text":"Hi","type":"text"}]})"},
    {kMessage, Way::Text, R"({"content":{"b":1,"a":[true,-2,0.5]}})", kReads, R"({"content":{"a":[true,-2,0.5],"b":1}})"},
    {kMessage, Way::Text, R"({"role":"assistant"})", kFails, "missing field `content` at line 1 column 20"},
    {kMessage, Way::Text, R"({"content":[1,]})", kFails, "trailing comma at line 1 column 15"},
    {kMessage, Way::Text, R"([])", kFails, "invalid length 0, expected struct ChatCompletionMessage with 1 element at line 1 column 2"},
    {kMessage, Way::Text, R"(null)", kFails, "invalid type: null, expected struct ChatCompletionMessage at line 1 column 4"},

    {kModels, Way::Text, R"({"object":"list","data":[{"id":"m1","object":"model"},{"id":"m2"}]})", kReads,
     R"({"data":[{"id":"m1"},{"id":"m2"}]})"},
    {kModels, Way::Text, R"({"data":[{"name":"m1"}]})", kFails, "missing field `id` at line 1 column 22"},
    {kModels, Way::Text, R"({"models":[]})", kFails, "missing field `data` at line 1 column 13"},
    {kModels, Way::Text, R"({"data":[],"data":[]})", kFails, "duplicate field `data` at line 1 column 17"},
    {kModels, Way::Text, R"([])", kFails, "invalid length 0, expected struct ModelListResponse with 1 element at line 1 column 2"},
    {kModels, Way::Text, R"(7)", kFails, "invalid type: integer `7`, expected struct ModelListResponse at line 1 column 1"},
    {kModel, Way::Text, R"({"id":"a","id":"b"})", kFails, "duplicate field `id` at line 1 column 14"},
    {kModel, Way::Text, R"({"id":7})", kFails, "invalid type: integer `7`, expected a string at line 1 column 7"},
    {kModel, Way::Text, R"([])", kFails, "invalid length 0, expected struct ModelRecord with 1 element at line 1 column 2"},
    {kModel, Way::Text, R"(true)", kFails, "invalid type: boolean `true`, expected struct ModelRecord at line 1 column 4"},

    // A sentence batch: four keys for the translation, exactly one of them at most.
    {kBatch, Way::Text, R"([{"sid":"epub:1","text":"Hi"}])", kReads, R"([{"sid":"epub:1","translation":"Hi"}])"},
    {kBatch, Way::Text, R"([{"sid":"epub:1","translated":"Hi"}])", kReads, R"([{"sid":"epub:1","translation":"Hi"}])"},
    {kBatch, Way::Text, R"([{"sid":"epub:1","translated_text":"Hi"}])", kReads, R"([{"sid":"epub:1","translation":"Hi"}])"},
    {kBatch, Way::Text, R"([{"translation":"Hi","sid":"epub:1"}])", kReads, R"([{"sid":"epub:1","translation":"Hi"}])"},
    {kBatch, Way::Text, R"([{"sid":"epub:1"}])", kReads, R"([{"sid":"epub:1","translation":null}])"},
    {kBatch, Way::Text, R"([{"sid":"epub:1","translation":null}])", kReads, R"([{"sid":"epub:1","translation":null}])"},
    {kBatch, Way::Text, R"([{"sid":"epub:1","Translation":"Hi"}])", kReads, R"([{"sid":"epub:1","translation":null}])"},
    {kBatch, Way::Text, R"([{"sid":"epub:1","translation":"Hi","note":"x"}])", kReads,
     R"([{"sid":"epub:1","translation":"Hi"}])"},
    {kBatch, Way::Text, R"([{"sid":"epub:1","translation":"Hi","text":"Hi"}])", kFails,
     "duplicate field `translation` at line 1 column 42"},
    {kBatch, Way::Text, R"([{"sid":"epub:1","text":null,"translated":"Hi"}])", kFails,
     "duplicate field `translation` at line 1 column 41"},
    {kBatch, Way::Text, R"([{"sid":"a","text":"A"},{"sid":"b","translated":"B","translated_text":"B"}])", kFails,
     "duplicate field `translation` at line 1 column 69"},
    {kBatch, Way::Text, R"([{"sid":"a","sid":"b"}])", kFails, "duplicate field `sid` at line 1 column 17"},
    {kBatch, Way::Text, R"([{"text":"Hi"}])", kFails, "missing field `sid` at line 1 column 14"},
    {kBatch, Way::Text, R"([{"sid":1,"translation":"Hi"}])", kFails, "invalid type: integer `1`, expected a string at line 1 column 9"},
    {kBatch, Way::Text, R"([{"sid":"a","text":5}])", kFails, "invalid type: integer `5`, expected a string at line 1 column 20"},
    {kBatch, Way::Text, R"([["epub:1","Hi"]])", kReads, R"([{"sid":"epub:1","translation":"Hi"}])"},
    {kBatch, Way::Text, R"([["epub:1",null]])", kReads, R"([{"sid":"epub:1","translation":null}])"},
    {kBatch, Way::Text, R"([["epub:1"]])", kFails,
     "invalid length 1, expected struct FlexibleTranslationResult with 2 elements at line 1 column 11"},
    {kBatch, Way::Text, R"([[]])", kFails,
     "invalid length 0, expected struct FlexibleTranslationResult with 2 elements at line 1 column 3"},
    {kBatch, Way::Text, R"([["epub:1","Hi","x"]])", kFails, "trailing characters at line 1 column 17"},
    {kBatch, Way::Text, R"([["epub:1","Hi",]])", kFails, "trailing comma at line 1 column 17"},
    {kBatch, Way::Text, R"({"sid":"epub:1","translation":"Hi"})", kFails, "invalid type: map, expected a sequence at line 1 column 0"},
    {kBatch, Way::Text, R"(["Hi"])", kFails,
     "invalid type: string \"Hi\", expected struct FlexibleTranslationResult at line 1 column 5"},
    {kBatch, Way::Text, R"([])", kReads, "[]"},
    {kResult, Way::Text, R"({"sid":"s","translated":"T"})", kReads, R"({"sid":"s","translation":"T"})"},
    {kResult, Way::Text, R"(null)", kFails,
     "invalid type: null, expected struct FlexibleTranslationResult at line 1 column 4"},

    {kLookup, Way::Text, R"({"definitions":[]})", kReads, R"({"phonetic":null,"definitions":[]})"},
    {kLookup, Way::Text, R"({"phonetic":"x"})", kFails, "missing field `definitions` at line 1 column 16"},
    {kLookup, Way::Text, R"([null,[]])", kReads, R"({"phonetic":null,"definitions":[]})"},
    {kLookup, Way::Text, R"([null])", kFails,
     "invalid length 1, expected struct WordLookupResult with 2 elements at line 1 column 6"},
    {kLookup, Way::Text, R"([[]])", kFails, "invalid type: sequence, expected a string at line 1 column 1"},
    {kLookup, Way::Text, R"({"phonetic":"a","phonetic":"b"})", kFails, "duplicate field `phonetic` at line 1 column 26"},
    {kLookup, Way::Text, R"({"definitions":[],"definitions":[]})", kFails,
     "duplicate field `definitions` at line 1 column 31"},
    {kLookup, Way::Text, R"({"phonetic":" /x/ ","definitions":[{"pos":"n","meanings":"m","example":"e"},["v","w"]]})", kReads,
     R"({"phonetic":" /x/ ","definitions":[{"pos":"n","meanings":"m"},{"pos":"v","meanings":"w"}]})"},
    {kLookup, Way::Text, R"({"definitions":[{"pos":"n"}]})", kFails, "missing field `meanings` at line 1 column 27"},
    {kLookup, Way::Text, R"({"definitions":"none"})", kFails, "invalid type: string \"none\", expected a sequence at line 1 column 21"},
    {kLookup, Way::Text, R"("word")", kFails, "invalid type: string \"word\", expected struct WordLookupResult at line 1 column 6"},
};

// The table pins down rules worth keeping. Extra keys such as `id`, `role` or `note` are dropped
// on write-back. A repeated key fails at the column of that key's closing quote. A missing field
// is reported at the closing brace of its object. A record may also come as an array with one item
// per field in order, so `[[[["Hi"]]]]` reads the same as the full reply.
TEST(ModelReplyRecords, ReadFromReplyText) { testing::run_cases(kModelReplyCases); }

// Wraps `levels` empty arrays, opened then closed, as the message content; for 2 it gives
// `{"choices":[{"message":{"content":[[]]}}]}`.
std::string nested_content(size_t levels) {
  return R"({"choices":[{"message":{"content":)" + std::string(levels, '[') + std::string(levels, ']') + "}}]}";
}

// The limit shows as 127 levels reading and 128 failing. The reply's four wrapper levels count
// toward it, so the content arrays get 123 and 124.
TEST(ModelReplyRecords, NestingIsBounded) {
  // The reply object, `choices`, the choice and the message are four levels already.
  constexpr size_t kPrefix = std::string_view(R"({"choices":[{"message":{"content":)").size();
  // 123 content arrays plus the four wrapper levels make 127, the deepest reply that still reads.
  Result<ChatCompletionResponse> deepest = deserialize_chat_completion_response(nested_content(127 - 4));
  ASSERT_TRUE(deepest.ok()) << deepest.error();
  EXPECT_TRUE(deepest->choices[0].message.content.is_array());

  // The prefix is 34 characters, so the 124th bracket sits at column 34 + 124 = 158; it opens
  // level 128 and is where the reader reports the limit.
  const std::string too_deep = "recursion limit exceeded at line 1 column " + std::to_string(kPrefix + 124);
  Result<ChatCompletionResponse> over = deserialize_chat_completion_response(nested_content(128 - 4));
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error(), too_deep);
  // A million brackets give the same column, so reading stops at the first bracket over the limit
  // instead of going on through the rest of the input.
  Result<ChatCompletionResponse> far_over = deserialize_chat_completion_response(nested_content(1'000'000));
  ASSERT_FALSE(far_over.ok());
  EXPECT_EQ(far_over.error(), too_deep);

  // A skipped value is bounded the same way.
  const std::string skipped = R"({"usage":)" + std::string(1'000'000, '[');
  Result<ChatCompletionResponse> skip = deserialize_chat_completion_response(skipped);
  ASSERT_FALSE(skip.ok());
  EXPECT_EQ(skip.error(), "recursion limit exceeded at line 1 column 136");
  // In a batch the list and the result object take levels 1 and 2, so the 126th bracket, at column
  // 16 + 126 = 142, is the one over the limit; 200 brackets are enough to reach it.
  Result<std::vector<FlexibleTranslationResult>> batch =
      deserialize_flexible_translation_results(R"([{"sid":"a","x":)" + std::string(200, '['));
  ASSERT_FALSE(batch.ok());
  EXPECT_EQ(batch.error(), "recursion limit exceeded at line 1 column 142");
}

// Freeing a million nested arrays with one call per level could exhaust the stack, so this test
// passes only if the reset below finishes.
TEST(ModelReplyRecords, VeryDeepContentIsFreedWithoutRecursion) {
  json::Value content;
  // Each pass moves the value built so far into a new one-item array, so after the loop `content`
  // is a million arrays deep.
  for (int i = 0; i < 1'000'000; ++i) {
    json::Value::Array wrapper;
    wrapper.push_back(std::move(content));
    content = json::Value(std::move(wrapper));
  }
  ChatCompletionResponse response;
  // The deep value is moved into the message, so the response alone owns it when it is replaced.
  response.choices.push_back(ChatCompletionChoice{ChatCompletionMessage{std::move(content)}});
  EXPECT_TRUE(response.choices[0].message.content.is_array());
  response = ChatCompletionResponse{};  // the deep value is released here
  EXPECT_TRUE(response.choices.empty());
}

}  // namespace
}  // namespace tessary
