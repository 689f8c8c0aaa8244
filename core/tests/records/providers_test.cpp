/*
 * Checks the provider settings records through both the text reader and the value reader: the list
 * of accounts with the active account's id, and a single account. It then checks the pretty file
 * form, the compact reply form and the key lookup. Each probe wires all three readers, so `Both`
 * cases run twice, and the value reader's expected message is the text message with its position
 * removed. Text-only and value-only cases mark where the readers differ. The text reader rejects a
 * repeated key and reports trailing input, while the value reader keeps the last repeated key and
 * counts extra array items.
 */
#include <gtest/gtest.h>

#include "record_cases.h"
#include "records/providers.h"

namespace tessary {
namespace {

using testing::kFails;
using testing::kReads;
using testing::ReadCase;
using testing::Way;

// With object and array readers supplied, the value reader hands a parsed array to the array
// reader and any other value to the object reader, so inputs like `5` and `"a"` reach the object
// reader and fail there.
constexpr auto kProviders =
    testing::probe<TranslationProviders, &deserialize_translation_providers,
                   &translation_providers_from_object, &translation_providers_from_array>;
constexpr auto kAccount = testing::probe<ProviderConfig, &deserialize_provider_config,
                                         &provider_config_from_object, &provider_config_from_array>;

// The compact write-back of an account given only id, label and kind, in the fixed key order:
// unset texts are written as null and the flag as false.
constexpr std::string_view kBareAccount =
    R"({"id":"a","label":"A","kind":"ollama","baseUrl":null,"apiKey":null,"apiKeyConfigured":false,"defaultModel":null})";

// Kinds are matched by exact spelling from a fixed list that includes hyphenated aliases, and
// `open-router` is written back as `openrouter`. An unknown key such as `note` is dropped rather
// than rejected.
const ReadCase kProviderCases[] = {
    {kProviders, Way::Both, R"({})", kFails, "missing field `activeProviderId` at line 1 column 2"},
    {kProviders, Way::Both, R"({"providers":[]})", kFails, "missing field `activeProviderId` at line 1 column 16"},
    // Nothing is checked beyond the kinds: an empty list, an active id that names no account.
    {kProviders, Way::Both, R"({"activeProviderId":"gone","providers":[]})", kReads,
     R"({"activeProviderId":"gone","providers":[]})"},
    {kProviders, Way::Both,
     R"({"activeProviderId":"a","providers":[{"id":"a","label":"A","kind":"ollama","apiKeyConfigured":null}]})",
     kFails, "invalid type: null, expected a boolean at line 1 column 98"},
    {kProviders, Way::Text, R"({"activeProviderId":"a","activeProviderId":"b","providers":[]})", kFails,
     "duplicate field `activeProviderId` at line 1 column 42"},
    {kProviders, Way::Value, R"({"activeProviderId":"a","activeProviderId":"b","providers":[]})", kReads,
     R"({"activeProviderId":"b","providers":[]})"},
    {kProviders, Way::Both, R"(["a",[["a","A","zai",null,null,false,null]]])", kReads,
     R"({"activeProviderId":"a","providers":[{"id":"a","label":"A","kind":"zai","baseUrl":null,"apiKey":null,)"
     R"("apiKeyConfigured":false,"defaultModel":null}]})"},
    {kProviders, Way::Both, R"(["a"])", kFails,
     "invalid length 1, expected struct TranslationProviders with 2 elements at line 1 column 5"},
    {kProviders, Way::Text, R"(["a",[],[]])", kFails, "trailing characters at line 1 column 9"},
    {kProviders, Way::Value, R"(["a",[],[]])", kFails, "invalid length 3, expected fewer elements in array"},
    {kProviders, Way::Both, R"(5)", kFails,
     "invalid type: integer `5`, expected struct TranslationProviders at line 1 column 1"},

    // An absent flag is false; null and a missing key give none for the optional texts.
    {kAccount, Way::Both, R"({"id":"a","label":"A","kind":"ollama"})", kReads, kBareAccount},
    {kAccount, Way::Both,
     R"({"id":"a","label":"A","kind":"ollama","baseUrl":null,"apiKey":null,"defaultModel":null})", kReads,
     kBareAccount},
    {kAccount, Way::Both,
     R"({"id":"a","label":"A","kind":"open-router","baseUrl":"u","apiKey":"k","apiKeyConfigured":true,"defaultModel":"m","note":1})",
     kReads,
     R"({"id":"a","label":"A","kind":"openrouter","baseUrl":"u","apiKey":"k","apiKeyConfigured":true,"defaultModel":"m"})"},
    {kAccount, Way::Both, R"({"kind":"zai"})", kFails, "missing field `id` at line 1 column 14"},
    {kAccount, Way::Both, R"({"id":"a","kind":"zai"})", kFails, "missing field `label` at line 1 column 23"},
    {kAccount, Way::Both, R"({"id":"a","label":"A"})", kFails, "missing field `kind` at line 1 column 22"},
    // The preset's keys are not this record's keys.
    {kAccount, Way::Both, R"({"id":"a","label":"A","providerKind":"zai"})", kFails,
     "missing field `kind` at line 1 column 43"},
    {kAccount, Way::Both, R"({"id":"a","label":"A","kind":"OpenRouter"})", kFails,
     "unknown variant `OpenRouter`, expected one of `open-router`, `openrouter`, `deep-seek`, `deepseek`, "
     "`ollama`, `open-ai-compatible`, `openai-compatible`, `openai`, `google-gemini`, `siliconflow-cn`, "
     "`siliconflow-com`, `dashscope`, `modelscope`, `minimax-io`, `minimaxi`, `zai`, `bigmodel` at line 1 column 41"},
    {kAccount, Way::Text, R"({"id":"a","label":"A","kind":7})", kFails, "expected value at line 1 column 30"},
    {kAccount, Way::Value, R"({"id":"a","label":"A","kind":7})", kFails,
     "invalid type: integer `7`, expected string or map"},
    // The array form needs all seven items.
    {kAccount, Way::Both, R"(["a","A","ollama","u","k",true,"m"])", kReads,
     R"({"id":"a","label":"A","kind":"ollama","baseUrl":"u","apiKey":"k","apiKeyConfigured":true,"defaultModel":"m"})"},
    {kAccount, Way::Both, R"(["a","A","ollama",null])", kFails,
     "invalid length 4, expected struct ProviderConfig with 7 elements at line 1 column 23"},
    {kAccount, Way::Both, R"(["a","A","ollama",null,null])", kFails,
     "invalid length 6, expected struct ProviderConfig with 7 elements at line 1 column 28"},
    {kAccount, Way::Both, R"(["a","A","ollama",null,null,false])", kFails,
     "invalid length 6, expected struct ProviderConfig with 7 elements at line 1 column 34"},
    {kAccount, Way::Value, R"(["a","A","ollama",null,null,false,null,1])", kFails,
     "invalid length 8, expected fewer elements in array"},
    {kAccount, Way::Text, R"(["a","A","ollama",null,null,false,null,1])", kFails,
     "trailing characters at line 1 column 40"},
    {kAccount, Way::Both, R"("a")", kFails, "invalid type: string \"a\", expected struct ProviderConfig at line 1 column 3"},
};

TEST(ProviderRecords, ReadAndWriteBack) { testing::run_cases(kProviderCases); }

// One DeepSeek account with only an api key set; the other optional fields keep their defaults,
// which are written as null and false.
TEST(ProviderRecords, FileAndReplyForms) {
  TranslationProviders providers{
      .active_provider_id = "a",
      .providers = {ProviderConfig{.id = "a", .label = "A", .kind = ProviderKind::DeepSeek, .api_key = "k"}}};
  // The pretty form indents by two spaces, keeps the same field order as the array form, and
  // writes the kind in its unhyphenated spelling `deepseek`.
  const std::string file = serialize_translation_providers_pretty(providers);
  EXPECT_EQ(file, R"json({
  "activeProviderId": "a",
  "providers": [
    {
      "id": "a",
      "label": "A",
      "kind": "deepseek",
      "baseUrl": null,
      "apiKey": "k",
      "apiKeyConfigured": false,
      "defaultModel": null
    }
  ]
})json");
  // Reading the file back must give a record equal to the one written, so the pretty form loses
  // nothing.
  Result<TranslationProviders> back = deserialize_translation_providers(file);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, providers);
  // The reply form is the same record in compact form, with no whitespace between tokens.
  EXPECT_EQ(encode_translation_providers_reply(providers),
            R"({"activeProviderId":"a","providers":[{"id":"a","label":"A","kind":"deepseek","baseUrl":null,)"
            R"("apiKey":"k","apiKeyConfigured":false,"defaultModel":null}]})");
  // A single account also round-trips through its own compact writer and reader.
  Result<ProviderConfig> account = deserialize_provider_config(serialize_provider_config(providers.providers[0]));
  ASSERT_TRUE(account.ok()) << account.error();
  EXPECT_EQ(*account, providers.providers[0]);
  EXPECT_EQ(serialize_provider_config_pretty(*account),
            "{\n  \"id\": \"a\",\n  \"label\": \"A\",\n  \"kind\": \"deepseek\",\n  \"baseUrl\": null,\n"
            "  \"apiKey\": \"k\",\n  \"apiKeyConfigured\": false,\n  \"defaultModel\": null\n}");
}

// Each key maps to its item's position in the array form, from 0 for `id` to 6 for `defaultModel`.
// Matching is by exact bytes, so `Kind` differs from `kind`, and keys the record does not have
// give none.
TEST(ProviderRecords, KeysAreIdentifiedByExactBytes) {
  const std::pair<std::string_view, std::optional<size_t>> cases[] = {
      {"id", 0},      {"label", 1},        {"kind", 2},          {"baseUrl", 3},
      {"apiKey", 4},  {"apiKeyConfigured", 5}, {"defaultModel", 6}, {"Kind", std::nullopt},
      {"providerKind", std::nullopt}, {"model", std::nullopt}, {"", std::nullopt},
  };
  // The key is streamed on failure so the wrong entry is named in the test output.
  for (const auto& [key, index] : cases) EXPECT_EQ(identify_provider_config_field(key), index) << key;
}

}  // namespace
}  // namespace tessary
