// The arguments of every command, written out here independently of the table: each key in
// decoding order with a value its kind accepts. For each command the test checks that every
// key is decoded, in this order, under this name, and that the values reach the body.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "command_test_app.h"
#include "commands/command_table.h"
#include "commands/dispatch.h"
#include "json/record.h"
#include "records/annotations.h"
#include "records/arguments.h"
#include "records/caches.h"
#include "records/library.h"
#include "records/providers.h"
#include "records/settings.h"

namespace tessary {
namespace {

using command_test::call;
using command_test::TestApp;

// `sample` is JSON text put into the argument object as it is, not a quoted string.
struct Key {
  std::string name;
  std::string sample;     // a JSON value the key's kind accepts
  bool optional = false;  // absent or null is accepted
};

struct Signature {
  std::string command;
  std::vector<Key> keys;
};

void PrintTo(const Signature& s, std::ostream* os) { *os << s.command; }

// The record's own compact form of a default record, which its value reader must accept.
template <class R>
std::string record() {
  return json::write_compact(R{});
}
template <class R>
std::string list_of() {
  // A list holding a single default record, enough to show the key takes a sequence of that
  // record.
  return "[" + record<R>() + "]";
}

// One sample per scalar kind: the string "t", the u32 7 and the f32 0.5.
const std::string kText = "\"t\"";
const std::string kU32 = "7";
const std::string kF32 = "0.5";

// Only optional_text marks a key as optional; other optional keys are written out below with
// `true` as their third field.
Key text(std::string name) { return {std::move(name), kText}; }
Key optional_text(std::string name) { return {std::move(name), kText, true}; }
Key u32(std::string name) { return {std::move(name), kU32}; }
Key f32(std::string name) { return {std::move(name), kF32}; }
Key target_language() { return {"targetLanguage", record<TargetLanguage>()}; }

// Must list every key in the order the table decodes them. CoversEveryCommandWithItsKeyCount
// checks only the number of commands and of keys, while DecodesEachKeyInOrder checks the names and
// the order.
std::vector<Signature> signatures() {
  return {
      {"read_pdf_file", {text("path")}},
      {"get_app_settings", {}},
      {"save_app_settings", {{"settings", record<AppSettings>()}}},
      {"get_translation_providers", {}},
      {"save_translation_providers", {{"providers", record<TranslationProviders>()}}},
      {"save_openrouter_key", {text("key")}},
      {"get_openrouter_key_info", {}},
      {"get_recent_books", {}},
      {"add_recent_book",
       {text("id"), text("filePath"), text("fileName"), text("fileType"), text("title"),
        optional_text("author"), optional_text("coverImage"), u32("totalPages")}},
      {"update_book_progress", {text("id"), u32("lastPage"), f32("progress")}},
      {"update_recent_book_location",
       {text("id"), text("filePath"), text("fileName"), text("title"), u32("totalPages")}},
      {"remove_recent_book", {text("id")}},
      {"get_vocabulary", {}},
      {"add_vocabulary_word",
       {text("word"), optional_text("phonetic"),
        {"definitions", list_of<WordDefinitionResult>()}}},
      {"remove_vocabulary_word", {text("word")}},
      {"is_word_in_vocabulary", {text("word")}},
      {"export_vocabulary_markdown", {}},
      {"get_annotations", {text("docId")}},
      {"upsert_annotation", {{"annotation", record<SentenceAnnotationRecord>()}}},
      {"delete_annotation", {text("docId"), text("annotationId")}},
      {"get_cached_pdf_page_translations",
       {text("presetId"), text("model"), target_language(),
        {"pages", list_of<CachedPdfPageLookupInput>()}}},
      {"get_cached_page_translation",
       {text("presetId"), text("model"), target_language(), text("docId"), u32("page"),
        text("displayText")}},
      {"list_cached_page_translations",
       {text("presetId"), text("model"), target_language(), text("docId"),
        {"pages", list_of<PageCacheLookupInput>()}}},
      {"clear_cached_page_translation",
       {text("presetId"), text("model"), target_language(), text("docId"), u32("page")}},
      {"clear_document_page_translations",
       {text("presetId"), text("model"), target_language(), text("docId")}},
      {"get_translation_cache_summary", {}},
      {"clear_cached_book_language_translations", {text("docId"), text("languageCode")}},
      {"clear_all_translation_cache", {}},
      {"cache_pdf_extraction_page",
       {text("docId"), text("extractionVersion"),
        {"page", record<CachedPdfExtractionPagePayload>()}}},
      {"cache_pdf_extraction_pages",
       {text("docId"), text("extractionVersion"),
        {"pages", list_of<CachedPdfExtractionPagePayload>()}}},
      {"get_cached_pdf_extraction_pages",
       {text("docId"), text("extractionVersion"), {"pages", "[1,2]", true}}},
      {"get_cached_pdf_extraction_status",
       {text("docId"), text("extractionVersion"), u32("totalPages")}},
      {"openrouter_translate",
       {text("presetId"), text("model"), f32("temperature"), target_language(),
        {"sentences", list_of<TranslateSentence>()}, {"forceFreshIds", "[\"a\"]", true},
        optional_text("requestId")}},
      {"translate_page_text",
       {text("presetId"), text("model"), f32("temperature"), target_language(), text("docId"),
        u32("page"), text("displayText"), text("previousContext"), text("nextContext"),
        optional_text("requestId")}},
      {"translate_selection_text",
       {text("presetId"), text("model"), target_language(), text("text")}},
      {"openrouter_word_lookup",
       {text("presetId"), text("model"), target_language(), text("word")}},
      {"test_translation_preset",
       {{"preset", record<TranslationPreset>()}, {"targetLanguage", record<TargetLanguage>(), true}}},
      {"test_all_translation_presets",
       {{"presets", list_of<TranslationPreset>()},
        {"targetLanguage", record<TargetLanguage>(), true}}},
      {"chat_with_context", {text("model"), text("context"), text("question")}},
      {"list_preset_models", {{"preset", record<TranslationPreset>()}}},
      {"list_provider_models", {text("providerId")}},
      {"test_openrouter_key", {}},
  };
}

// Writes the first `count` keys with their samples, then an extra member if `last` is given. A
// comma goes before each member once anything follows the "{". For example, update_book_progress
// with count 1, last "lastPage" and value "true" gives {"id":"t","lastPage":true}.
std::string object_of(const std::vector<Key>& keys, size_t count, std::string_view last = {},
                      std::string_view last_value = {}) {
  std::string out = "{";
  for (size_t i = 0; i < count; ++i) {
    if (out.size() > 1) out += ",";
    out += "\"" + keys[i].name + "\":" + keys[i].sample;
  }
  if (!last.empty()) {
    if (out.size() > 1) out += ",";
    out += "\"" + std::string(last) + "\":" + std::string(last_value);
  }
  return out + "}";
}

bool rejected_for_arguments(const std::string& answer) {
  return answer.rfind("error: invalid args", 0) == 0;
}

class CommandSignatures : public ::testing::TestWithParam<Signature> {
 protected:
  TestApp app_;
  CommandHandler handler_{app_.handle(), 2};
};

// Fails if a command has been added to the table or removed from it without updating signatures(),
// or if a command's key count differs from the list here.
TEST(CommandSignaturesTable, CoversEveryCommandWithItsKeyCount) {
  const auto all = signatures();
  ASSERT_EQ(all.size(), command_table().size());
  for (const Signature& s : all) {
    const CommandEntry* row = find_command(command_table(), s.command);
    ASSERT_NE(row, nullptr) << s.command;
    EXPECT_EQ(row->key_count, s.keys.size()) << s.command;
  }
}

TEST_P(CommandSignatures, DecodesEachKeyInOrder) {
  const Signature& s = GetParam();
  const std::string& name = s.command;
  // For key i, the keys before it are valid. A refusal under this key therefore proves it is
  // decoded at position i, under this name.
  for (size_t i = 0; i < s.keys.size(); ++i) {
    const std::string& key = s.keys[i].name;
    const std::string prefix = "error: invalid args `" + key + "` for command `" + name + "`: ";
    // A value no kind accepts, after valid earlier keys, is rejected under this key.
    const std::string wrong = object_of(s.keys, i, key, "true");
    // Only the start of the message is matched, because the rest names the expected kind, which
    // differs from key to key.
    EXPECT_EQ(call(handler_, name, wrong).rfind(prefix + "invalid type: boolean `true`", 0), 0u)
        << wrong;
    // Optional keys skip this check, since leaving them out is accepted.
    if (!s.keys[i].optional) {
      const std::string missing = object_of(s.keys, i);
      EXPECT_EQ(call(handler_, name, missing),
                prefix + "command " + name + " missing required key " + key)
          << missing;
    }
  }
  // With every key valid (and an extra member) the call gets past decoding to the body.
  const std::string complete = object_of(s.keys, s.keys.size(), "notAKey", "true");
  // Only an argument refusal is ruled out; the body itself may still answer with an error.
  const std::string answer = call(handler_, name, complete);
  EXPECT_FALSE(rejected_for_arguments(answer)) << complete << " -> " << answer;
  // And so it does with every optional key left out, or sent as null.
  std::vector<Key> required;
  std::vector<Key> nulled = s.keys;
  // Builds two argument sets: one with only the required keys, and one with every key where the
  // optional ones are sent as null.
  for (Key& key : nulled) {
    if (key.optional) {
      key.sample = "null";
    } else {
      required.push_back(key);
    }
  }
  for (const std::string& args : {object_of(required, required.size()),
                                  object_of(nulled, nulled.size())}) {
    const std::string reply = call(handler_, name, args);
    EXPECT_FALSE(rejected_for_arguments(reply)) << args << " -> " << reply;
  }
}

// Each test is named after its command, which works because the command names are made only of
// letters and underscores.
INSTANTIATE_TEST_SUITE_P(AllCommands, CommandSignatures, ::testing::ValuesIn(signatures()),
                         [](const auto& info) { return info.param.command; });

}  // namespace
}  // namespace tessary
