/*
 * Table-driven checks of how AppSettings, TranslationPreset and SettingsLanguage are read from
 * JSON and written back. Each probe bundles a type with its text reader and its readers from an
 * already parsed object or array. run_cases passes every ReadCase through the text reader, the
 * value reader or both, as its Way says. It then compares either the written-back compact form or
 * the exact error message. Further tests cover the pretty form used for the settings file and its
 * round trip, the defaults of a new AppSettings, and that the clone functions make independent
 * copies.
 */
#include <gtest/gtest.h>

#include "record_cases.h"
#include "records/settings.h"

namespace tessary {
namespace {

using testing::kFails;
using testing::kReads;
using testing::ReadCase;
using testing::Way;

// The settings probe uses deserialize_app_settings for text and the object and array readers for
// parsed values. Rows marked Way::Both expect the same message, with its line and column, from
// both readers.
constexpr auto kSettings = testing::probe<AppSettings, &deserialize_app_settings,
                                          &app_settings_from_object, &app_settings_from_array>;
// Presets go through the generic json::read_text instantiated for TranslationPreset. Their rows
// show that the unknown key customLabel is ignored, that "deep-seek" is read as the deepseek kind,
// and that an array reasoning element given as {"low":null} reads as "low".
constexpr auto kPreset = testing::probe<TranslationPreset, &json::read_text<TranslationPreset>,
                                        &translation_preset_from_object, &translation_preset_from_array>;
// SettingsLanguage uses the generic probe. Its array form is exactly [code, label]; one element is
// too short, and a third element is trailing characters for text or "fewer elements" for a value.
constexpr auto kLanguage = testing::generic_probe<SettingsLanguage>;

// Written form of settings that gave only the four required keys. The defaulted fields appear with
// their defaults, namely the system app language, fallback off, one page ahead, slow mode off and
// the blue accent, all in field order.
constexpr std::string_view kMinimalWritten =
    R"({"theme":"dark","appLanguage":{"code":"system","label":"Follow system"},)"
    R"("defaultLanguage":{"code":"en","label":"English"},"activePresetId":"x",)"
    R"("autoFallbackEnabled":false,"autoTranslateNextPages":1,"translateAllSlowMode":false,)"
    R"("accentColor":"blue","presets":[]})";

// Written form of a preset given only id, label, providerKind and model. The optional strings and
// both modes become null, and apiKeyConfigured and codingPlan become false.
constexpr std::string_view kBarePresetWritten =
    R"({"id":"a","label":"A","providerKind":"openai","baseUrl":null,"apiKey":null,)"
    R"("apiKeyConfigured":false,"model":"m","thinking":null,"reasoning":null,"codingPlan":false})";

// Missing-field errors point at the closing brace, since only then is a field known to be absent.
// In the first failing row, the object ends at column 72. When several keys are missing, the first
// in field order is named, so theme comes before activePresetId. A repeated key is refused by the
// text reader but takes the last value in the value reader. The two readers also visit members in
// different orders, so the same bad object can yield different first errors.
const ReadCase kSettingsCases[] = {
    // Only the required keys: every defaulted field takes its default, all nine are written.
    {kSettings, Way::Both,
     R"({"theme":"dark","defaultLanguage":{"code":"en","label":"English"},"activePresetId":"x","presets":[]})",
     kReads, kMinimalWritten},
    // Several missing keys: the first in field order is named.
    {kSettings, Way::Both, R"({"defaultLanguage":{"code":"en","label":"English"},"activePresetId":"x"})",
     kFails, "missing field `theme` at line 1 column 72"},
    {kSettings, Way::Both, R"({"theme":"dark","defaultLanguage":["en","E"],"presets":[]})", kFails,
     "missing field `activePresetId` at line 1 column 58"},
    // Reading does not cap the pages ahead.
    {kSettings, Way::Both,
     R"({"theme":"light","defaultLanguage":["en","E"],"activePresetId":"","presets":[],"autoTranslateNextPages":50})",
     kReads,
     R"({"theme":"light","appLanguage":{"code":"system","label":"Follow system"},"defaultLanguage":{"code":"en","label":"E"},)"
     R"("activePresetId":"","autoFallbackEnabled":false,"autoTranslateNextPages":50,"translateAllSlowMode":false,)"
     R"("accentColor":"blue","presets":[]})"},
    {kSettings, Way::Both, R"({"theme":"dark","autoTranslateNextPages":-1})", kFails,
     "invalid value: integer `-1`, expected u32 at line 1 column 43"},
    {kSettings, Way::Both, R"({"theme":"dark","autoTranslateNextPages":null})", kFails,
     "invalid type: null, expected u32 at line 1 column 45"},
    // null never asks for a default.
    {kSettings, Way::Both, R"({"theme":"dark","autoFallbackEnabled":null})", kFails,
     "invalid type: null, expected a boolean at line 1 column 42"},
    {kSettings, Way::Both, R"({"theme":"dark","appLanguage":null})", kFails,
     "invalid type: null, expected struct SettingsLanguage at line 1 column 34"},
    {kSettings, Way::Both, R"({"theme":"dark","appLanguage":"en"})", kFails,
     "invalid type: string \"en\", expected struct SettingsLanguage at line 1 column 34"},
    {kSettings, Way::Both, R"({"theme":"dark","activePresetId":7})", kFails,
     "invalid type: integer `7`, expected a string at line 1 column 34"},
    {kSettings, Way::Both, R"({"theme":"dark","translateAllSlowMode":1})", kFails,
     "invalid type: integer `1`, expected a boolean at line 1 column 40"},
    {kSettings, Way::Both, R"({"theme":"dark","presets":{}})", kFails,
     "invalid type: map, expected a sequence at line 1 column 26"},
    {kSettings, Way::Both, R"({"theme":"dark","presets":[1]})", kFails,
     "invalid type: integer `1`, expected struct TranslationPreset at line 1 column 28"},
    // One bad preset fails the whole settings.
    {kSettings, Way::Both,
     R"({"theme":"dark","defaultLanguage":["en","E"],"activePresetId":"a","presets":[)"
     R"({"id":"a","label":"A","providerKind":"openai","model":"m"},)"
     R"({"id":"b","label":"B","providerKind":"openai","model":"m","baseUrl":5}]})",
     kFails, "invalid type: integer `5`, expected a string at line 1 column 205"},
    {kSettings, Way::Both, R"(null)", kFails, "invalid type: null, expected struct AppSettings at line 1 column 4"},
    // The text reader reports members in text order, the value reader in key order.
    {kSettings, Way::Text, R"({"theme":"Dark","activePresetId":1})", kFails,
     "unknown variant `Dark`, expected one of `system`, `light`, `dark` at line 1 column 15"},
    {kSettings, Way::Value, R"({"theme":"Dark","activePresetId":1})", kFails,
     "invalid type: integer `1`, expected a string"},
    // A repeated key: an error in a data file, the last value in an argument.
    {kSettings, Way::Text,
     R"({"theme":"dark","activePresetId":"a","activePresetId":"x","defaultLanguage":["en","English"],"presets":[]})",
     kFails, "duplicate field `activePresetId` at line 1 column 53"},
    {kSettings, Way::Value,
     R"({"theme":"dark","activePresetId":"a","activePresetId":"x","defaultLanguage":["en","English"],"presets":[]})",
     kReads, kMinimalWritten},
    {kSettings, Way::Text, R"({"theme":"dark","defaultLanguage":["en","E"],"activePresetId":"x","presets":[]} x)",
     kFails, "trailing characters at line 1 column 81"},
    {kSettings, Way::Text, "", kFails, "EOF while parsing a value at line 1 column 0"},
    {kSettings, Way::Text, " \n ", kFails, "EOF while parsing a value at line 2 column 1"},

    // The array form: only all nine elements read; defaulted fields 4 to 7 are passed over
    // until `presets`.
    {kSettings, Way::Both, R"([])", kFails,
     "invalid length 0, expected struct AppSettings with 9 elements at line 1 column 2"},
    {kSettings, Way::Both, R"(["dark"])", kFails,
     "invalid length 2, expected struct AppSettings with 9 elements at line 1 column 8"},
    {kSettings, Way::Both, R"(["dark",["system","S"]])", kFails,
     "invalid length 2, expected struct AppSettings with 9 elements at line 1 column 23"},
    {kSettings, Way::Both, R"(["dark",["system","S"],["en","E"]])", kFails,
     "invalid length 3, expected struct AppSettings with 9 elements at line 1 column 34"},
    {kSettings, Way::Both, R"(["dark",["system","S"],["en","E"],"p"])", kFails,
     "invalid length 8, expected struct AppSettings with 9 elements at line 1 column 38"},
    {kSettings, Way::Both, R"(["dark",["system","S"],["en","E"],"p",true])", kFails,
     "invalid length 8, expected struct AppSettings with 9 elements at line 1 column 43"},
    {kSettings, Way::Both, R"(["dark",["system","S"],["en","E"],"p",true,2])", kFails,
     "invalid length 8, expected struct AppSettings with 9 elements at line 1 column 45"},
    {kSettings, Way::Both, R"(["dark",["system","S"],["en","E"],"p",true,2,true])", kFails,
     "invalid length 8, expected struct AppSettings with 9 elements at line 1 column 50"},
    {kSettings, Way::Both, R"(["dark",["system","S"],["en","E"],"p",true,2,true,"teal"])", kFails,
     "invalid length 8, expected struct AppSettings with 9 elements at line 1 column 57"},
    {kSettings, Way::Both, R"(["dark",["system","S"],["en","E"],"p",true,2,true,"teal",[]])", kReads,
     R"({"theme":"dark","appLanguage":{"code":"system","label":"S"},"defaultLanguage":{"code":"en","label":"E"},)"
     R"("activePresetId":"p","autoFallbackEnabled":true,"autoTranslateNextPages":2,"translateAllSlowMode":true,)"
     R"("accentColor":"teal","presets":[]})"},
    {kSettings, Way::Text, R"(["dark",["system","S"],["en","E"],"p",true,2,true,"teal",[],0])", kFails,
     "trailing characters at line 1 column 61"},
    {kSettings, Way::Value, R"(["dark",["system","S"],["en","E"],"p",true,2,true,"teal",[],0])", kFails,
     "invalid length 10, expected fewer elements in array"},

    // SettingsLanguage: [code, label], exactly two elements.
    {kLanguage, Way::Both, R"(["en", "English"])", kReads, R"({"code":"en","label":"English"})"},
    {kLanguage, Way::Both, R"(["en"])", kFails,
     "invalid length 1, expected struct SettingsLanguage with 2 elements at line 1 column 6"},
    {kLanguage, Way::Text, R"(["en", "English", "x"])", kFails, "trailing characters at line 1 column 19"},
    {kLanguage, Way::Value, R"(["en", "English", "x"])", kFails,
     "invalid length 3, expected fewer elements in array"},
    {kLanguage, Way::Both, R"({"label":"English"})", kFails, "missing field `code` at line 1 column 19"},

    // TranslationPreset.
    {kPreset, Way::Both, R"({"id":"a","label":"A","providerKind":"openai","model":"m"})", kReads,
     kBarePresetWritten},
    {kPreset, Way::Both,
     R"({"id":"a","label":"A","providerKind":"openai","model":"m","baseUrl":null,"apiKey":null,"thinking":null,"reasoning":null})",
     kReads, kBarePresetWritten},
    {kPreset, Way::Both,
     R"({"customLabel":"mine","id":"a","label":"A","providerKind":"deep-seek","model":"m","thinking":"max","codingPlan":true})",
     kReads,
     R"({"id":"a","label":"A","providerKind":"deepseek","baseUrl":null,"apiKey":null,"apiKeyConfigured":false,)"
     R"("model":"m","thinking":"max","reasoning":null,"codingPlan":true})"},
    {kPreset, Way::Both, R"({"model":"m"})", kFails, "missing field `id` at line 1 column 13"},
    {kPreset, Way::Both, R"({"id":"a","label":"A","model":"m"})", kFails,
     "missing field `providerKind` at line 1 column 34"},
    {kPreset, Way::Both, R"({"id":"a","label":"A","providerKind":"zai"})", kFails,
     "missing field `model` at line 1 column 43"},
    {kPreset, Way::Both, R"({"id":"a","label":"A","providerKind":"zai","model":"m","apiKeyConfigured":null})",
     kFails, "invalid type: null, expected a boolean at line 1 column 78"},
    {kPreset, Way::Both, R"({"id":"a","label":"A","providerKind":"zai","model":"m","apiKey":true})", kFails,
     "invalid type: boolean `true`, expected a string at line 1 column 68"},
    // Array form: positions 0 to 4 must be there; from seven elements on it reads.
    {kPreset, Way::Both, R"(["a","A","zai",null])", kFails,
     "invalid length 4, expected struct TranslationPreset with 10 elements at line 1 column 20"},
    {kPreset, Way::Both, R"(["a","A","zai",null,null])", kFails,
     "invalid length 6, expected struct TranslationPreset with 10 elements at line 1 column 25"},
    {kPreset, Way::Both, R"(["a","A","zai",null,null,true])", kFails,
     "invalid length 6, expected struct TranslationPreset with 10 elements at line 1 column 30"},
    {kPreset, Way::Both, R"(["a","A","zai",null,"k",true,"m"])", kReads,
     R"({"id":"a","label":"A","providerKind":"zai","baseUrl":null,"apiKey":"k","apiKeyConfigured":true,)"
     R"("model":"m","thinking":null,"reasoning":null,"codingPlan":false})"},
    {kPreset, Way::Both, R"(["a","A","zai","u",null,false,"m","high",{"low":null},true])", kReads,
     R"({"id":"a","label":"A","providerKind":"zai","baseUrl":"u","apiKey":null,"apiKeyConfigured":false,)"
     R"("model":"m","thinking":"high","reasoning":"low","codingPlan":true})"},
    {kPreset, Way::Value, R"(["a","A","zai","u",null,false,"m","high","low",true,1])", kFails,
     "invalid length 11, expected fewer elements in array"},
    {kPreset, Way::Both, R"("a")", kFails,
     "invalid type: string \"a\", expected struct TranslationPreset at line 1 column 3"},
};

// In array inputs, the reported length is the index of the first required field that is missing.
// ["dark"] gives 2 because appLanguage at index 1 is defaulted, and four elements give 8 because
// indexes 4 to 7 are defaulted and presets at 8 is required. Presets work the same way: five
// elements give 6, since apiKeyConfigured at 5 is defaulted and model at 6 is not. Extra elements
// are trailing characters for the text reader and "fewer elements" for the value reader.
TEST(SettingsRecords, ReadAndWriteBack) { testing::run_cases(kSettingsCases); }

// Builds settings with a non-default theme, default language, accent and one preset, then requires
// the exact pretty text. It uses a two-space indent, ": " after each key, and writes every field,
// nulls included.
TEST(SettingsRecords, PrettyFormForTheFile) {
  AppSettings settings;
  settings.theme = Theme::Dark;
  settings.default_language = {"zh-CN", "Chinese (Simplified)"};
  settings.active_preset_id = "p";
  settings.accent_color = AccentColor::Teal;
  // Of the two modes only reasoning is set, so thinking prints as null and reasoning as "off".
  // base_url stays unset and prints as null.
  settings.presets.push_back(TranslationPreset{.id = "p",
                                               .label = "P",
                                               .provider_kind = ProviderKind::OpenRouter,
                                               .api_key = "k",
                                               .api_key_configured = true,
                                               .model = "m",
                                               .reasoning = ProviderReasoningMode::Off});
  // The pretty writer is the form meant for the settings file on disk.
  const std::string text = serialize_app_settings_pretty(settings);
  EXPECT_EQ(text, R"json({
  "theme": "dark",
  "appLanguage": {
    "code": "system",
    "label": "Follow system"
  },
  "defaultLanguage": {
    "code": "zh-CN",
    "label": "Chinese (Simplified)"
  },
  "activePresetId": "p",
  "autoFallbackEnabled": false,
  "autoTranslateNextPages": 1,
  "translateAllSlowMode": false,
  "accentColor": "teal",
  "presets": [
    {
      "id": "p",
      "label": "P",
      "providerKind": "openrouter",
      "baseUrl": null,
      "apiKey": "k",
      "apiKeyConfigured": true,
      "model": "m",
      "thinking": null,
      "reasoning": "off",
      "codingPlan": false
    }
  ]
})json");
  // Reading the pretty text back must give an AppSettings equal to the one written, so the file
  // form round-trips.
  Result<AppSettings> back = deserialize_app_settings(text);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, settings);
  // The reply sent to the interface must equal the compact rewrite of the parsed settings, which
  // ties the reply encoder to json::write_compact.
  EXPECT_EQ(encode_app_settings_reply(settings), json::write_compact(*back));
}

TEST(SettingsRecords, DefaultsAndDeepCopies) {
  // default_app_language is the system and "Follow system" pair, and a default-constructed
  // AppSettings starts with it.
  EXPECT_EQ(default_app_language(), (SettingsLanguage{"system", "Follow system"}));
  const AppSettings defaults;
  EXPECT_EQ(defaults.app_language, default_app_language());
  // One page ahead and the blue accent are the other defaults that kMinimalWritten relies on.
  EXPECT_EQ(defaults.auto_translate_next_pages, 1u);
  EXPECT_EQ(defaults.accent_color, AccentColor::Blue);

  AppSettings settings;
  // base_url is an optional string, so each copy must own its own string for the later change to
  // stay out of it.
  settings.presets.push_back(TranslationPreset{.id = "a", .base_url = "u", .model = "m"});
  AppSettings copy = clone_app_settings(settings);
  TranslationPreset preset = clone_translation_preset(settings.presets[0]);
  EXPECT_EQ(copy, settings);
  EXPECT_EQ(preset, settings.presets[0]);
  // append changes the original's string in place, and the id is reassigned. Both clones must
  // still show the old values.
  settings.presets[0].base_url->append("-changed");
  settings.presets[0].id = "b";
  EXPECT_EQ(copy.presets[0].base_url, "u");
  EXPECT_EQ(preset.base_url, "u");
  EXPECT_EQ(preset.id, "a");
}

}  // namespace
}  // namespace tessary
