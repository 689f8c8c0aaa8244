// The preset tests against the fake model service: one short request per preset, its outcome
// as a result whatever the service does, and the engine's message catalogue.
#include <gtest/gtest.h>

#include "engine/engine_messages.h"
#include "engine/preset_tests.h"
#include "engine_fixture.h"
#include "json/record.h"
#include "stores/settings_store.h"

namespace tessary {
namespace {

using engine_test::custom_label;
using test_support::chat_reply;
using test_support::json_reply;

// Success renders as the compact JSON of the result and failure as "error: " plus its text, so
// each test compares either case against a single string.
std::string outcome(const Result<PresetTestResult>& result) {
  return result ? json::write_compact(*result) : "error: " + result.error();
}

class PresetTests : public engine_test::EngineTest {};

// A model of only spaces counts as blank. The label is then the bare "Custom"; the later tests,
// whose presets have a model, get custom_label of that model.
TEST_F(PresetTests, ABlankModelIsReportedWithoutARequest) {
  TranslationPreset blank = preset("x");
  blank.model = "   ";
  EXPECT_EQ(outcome(test_translation_preset(context(), blank, std::nullopt)),
            R"({"presetId":"x","label":"Custom","ok":false,"message":"Model is required."})");
  // The blank model is reported before any request, so the fake service records nothing.
  EXPECT_TRUE(requests().empty());
}

// The edited preset's own key is a single space. The Authorization check below shows that the key
// stored for id "a" is sent in its place, and the null language falls back to Chinese
// (Simplified).
TEST_F(PresetTests, AnUnsavedPresetUsesTheKeyStoredForItsIdAndTheDefaultLanguage) {
  store_presets({preset("a")});
  TranslationPreset edited = preset("a");
  edited.api_key = " ";
  // An empty model reply still counts as a passed test; only the exchange itself has to succeed.
  server_.push(chat_reply(""));
  EXPECT_EQ(outcome(test_translation_preset(context(), edited, std::nullopt)),
            R"({"presetId":"a","label":")" + custom_label("m-a") +
                R"(","ok":true,"message":"Short translation test passed."})");
  ASSERT_EQ(requests().size(), 1u);
  EXPECT_EQ(requests()[0].header("Authorization"), "Bearer sk-test");
  EXPECT_EQ(prompt(0, "user"),
            "Target language: Chinese (Simplified) (zh-CN)\nSelected text:\n"
            "This is a short translation test.");
  EXPECT_EQ(prompt(0, "system"),
            "You are a translation helper. Translate the selected text into the requested "
            "target language and return only the translation.");
  // The short test pins temperature to zero, written as 0.0 in the request body.
  EXPECT_EQ(json::write_compact(*body(0).find("temperature")), "0.0");
}

// A missing key is a result with ok false, not an error Result. Both message and detail carry the
// same text, and nothing is sent.
TEST_F(PresetTests, AFailedExchangeIsAResultWithItsText) {
  TranslationPreset keyless = preset("new");
  keyless.api_key.reset();
  const std::string missing = custom_label("m-new") + " API key is missing.";
  EXPECT_EQ(outcome(test_translation_preset(context(), keyless, std::nullopt)),
            R"({"presetId":"new","label":")" + custom_label("m-new") + R"(","ok":false,)"
            R"("message":")" + missing + R"(","detail":")" + missing + "\"}");
  EXPECT_TRUE(requests().empty());
}

// The middle preset gets a 500 reply. It becomes a failed result, and the third preset is still
// tried, so the three results keep the order of the input list.
TEST_F(PresetTests, TheListGoesOnAfterAFailureInItsOrder) {
  server_.push(chat_reply("Ceci est un test."));
  server_.push(json_reply(500, ""));
  server_.push(chat_reply("Das ist ein Test."));
  auto results = test_all_translation_presets(context(), std::vector{preset("a"), preset("b"),
                                                                     preset("c")},
                                              TargetLanguage{"German", "de"});
  ASSERT_TRUE(results) << results.error();
  std::vector<std::string> rendered;
  for (const PresetTestResult& result : *results) {
    rendered.push_back(result.preset_id + " " + (result.ok ? "ok " : "failed ") + result.message);
  }
  EXPECT_EQ(rendered, (std::vector<std::string>{
                          "a ok Short translation test passed.",
                          "b failed " + custom_label("m-b") + " error: 500 Internal Server Error",
                          "c ok Short translation test passed."}));
  ASSERT_EQ(requests().size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    // "abc"[i] picks the i-th letter, so the three requests must name m-a, m-b and m-c in that
    // order.
    EXPECT_EQ(body(i).find("model")->as_string(), std::string("m-") + "abc"[i]);
    EXPECT_TRUE(prompt(i, "user").starts_with("Target language: German (de)\n"));
  }
  // An empty preset list gives an empty vector rather than an error.
  auto none = test_all_translation_presets(context(), {}, std::nullopt);
  ASSERT_TRUE(none) << none.error();
  EXPECT_TRUE(none->empty());
}

// The settings file holds only "{". Both commands must fail as a whole with the same error that
// load_app_settings gives, and no request may go out.
TEST_F(PresetTests, UnreadableSettingsFailBothCommandsBeforeAnyRequest) {
  write_config_file(kAppSettingsFile, "{");
  auto settings = load_app_settings(context().settings());
  ASSERT_FALSE(settings);
  EXPECT_EQ(outcome(test_translation_preset(context(), preset("a"), std::nullopt)),
            "error: " + settings.error());
  auto all = test_all_translation_presets(context(), std::vector{preset("a")}, std::nullopt);
  ASSERT_FALSE(all);
  EXPECT_EQ(all.error(), settings.error());
  EXPECT_TRUE(requests().empty());
}

// The catalogue is indexed by code, so row i must carry code i; a row out of place would make a
// lookup return another message's text.
TEST(EngineMessages, EachCodeHasItsOwnRow) {
  for (size_t i = 0; i < std::size(kEngineMessages); ++i) {
    EXPECT_EQ(static_cast<size_t>(kEngineMessages[i].code), i) << kEngineMessages[i].text;
  }
  // Placeholders are filled in order, and an argument is not expanded again: the "{}" inside "a
  // {}" survives into the output.
  EXPECT_EQ(engine_message(EngineMessage::WordLookupJsonUnreadable, {"a {}", "b"}),
            "Failed to parse word lookup JSON: a {} (content: b)");
}

}  // namespace
}  // namespace tessary
