/*
 * Tests the settings store in several areas: normalizing languages, the pages-ahead count and
 * preset ids and labels; deriving presets from provider accounts before the first save; and saving
 * and loading through a fixture folder whose file system can be made to fail and whose key
 * protection is a reversible fake. Saves merge stored keys back into presets that come back
 * without them. Replies only say whether a key is configured. The OpenRouter key file follows the
 * first OpenRouter preset. Failures are checked by their exact message text.
 */
#include "stores/settings_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "providers/provider_accounts.h"
#include "stores/settings_errors.h"
#include "stores/settings_support.h"

namespace tessary {
namespace {

using test_support::fake_protected;
using test_support::FsFault;
using test_support::FsOperation;
using test_support::make_account;
using test_support::make_preset;
using test_support::SettingsStoreTest;

// Projects the preset ids so that order and suffixes can be compared as one whole vector.
std::vector<std::string> ids_of(const std::vector<TranslationPreset>& presets) {
  std::vector<std::string> ids;
  for (const auto& preset : presets) ids.push_back(preset.id);
  return ids;
}

// Projects the preset labels, as ids_of does for the ids.
std::vector<std::string> labels_of(const std::vector<TranslationPreset>& presets) {
  std::vector<std::string> labels;
  for (const auto& preset : presets) labels.push_back(preset.label);
  return labels;
}

// app_in is the language as given, and app_out is what normalize_app_settings must produce from
// it.
struct LanguageCase {
  SettingsLanguage app_in;
  SettingsLanguage app_out;
};

// Codes are trimmed of plain blanks (" fr " gives "fr"). "system" in any case becomes "system"
// with the label "Follow system". "de" also falls to system. "ZH-cn" and "EN" are kept as written.
// A blank label is filled from a known name ("ja" gives "Japanese") or else from the code ("EN").
// A code that is only blanks becomes system but keeps its label. A code that starts with a
// zero-width space is not trimmed and falls to system.
const LanguageCase kAppLanguageCases[] = {
    {{" fr ", "Fran\u00E7ais"}, {"fr", "Fran\u00E7ais"}},
    {{"System", "Mine"}, {"system", "Follow system"}},
    {{"SYSTEM", ""}, {"system", "Follow system"}},
    {{"de", "Deutsch"}, {"system", "Follow system"}},
    {{"ZH-cn", "x"}, {"ZH-cn", "x"}},
    {{"EN", " \u3000"}, {"EN", "EN"}},
    {{"ja", ""}, {"ja", "Japanese"}},
    {{" \u00A0", "kept"}, {"system", "kept"}},
    {{"", ""}, {"system", "Follow system"}},
    {{"\u200Ben", "x"}, {"system", "Follow system"}},
};

class AppLanguage : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(AppLanguage, IsOneOfTheInterfaceLanguagesOrTheSystems) {
  AppSettings settings = default_app_settings();
  settings.app_language = GetParam().app_in;
  EXPECT_EQ(normalize_app_settings(settings).app_language, GetParam().app_out)
      << "code " << GetParam().app_in.code;
}

INSTANTIATE_TEST_SUITE_P(Settings, AppLanguage, ::testing::ValuesIn(kAppLanguageCases));

// Both fields are trimmed. A blank or absent code gives the zh-CN default. Unknown codes stay, and
// a blank label is filled with the code ("de" gives "de"). Case matters: "zh-tw" is not treated as
// "zh-TW".
TEST(DefaultLanguage, IsCompletedFromTheDisplayNames) {
  const std::pair<SettingsLanguage, SettingsLanguage> cases[] = {
      {{" ", " "}, {"zh-CN", "Chinese (Simplified)"}},
      {{"app-language", ""}, {"app-language", "App language"}},
      {{"de", ""}, {"de", "de"}},
      {{" zh-TW ", " Mine "}, {"zh-TW", "Mine"}},
      {{"zh-tw", ""}, {"zh-tw", "zh-tw"}},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(normalize_default_language(in), out) << in.code;
  EXPECT_EQ(normalize_default_language(std::nullopt),
            (SettingsLanguage{"zh-CN", "Chinese (Simplified)"}));
}

// 25 pages ahead is capped at 20. The duplicate id "x" becomes "x-2". Labels come from the
// provider's display name and the trimmed model, so all three clash and are numbered "(2)" and
// "(3)" by position. The active id "y " matches no preset and falls to the first preset, "x".
TEST(NormalizeAppSettings, CapsPagesAheadAndMakesPresetsUnique) {
  AppSettings settings = default_app_settings();
  settings.auto_translate_next_pages = 25;
  settings.presets = {make_preset(ProviderKind::OpenAi, "x", "gpt-4o", "k"),
                      make_preset(ProviderKind::OpenAi, "x", "gpt-4o", "k"),
                      make_preset(ProviderKind::OpenAi, "y", " gpt-4o ", "k")};
  settings.active_preset_id = "y ";
  const AppSettings out = normalize_app_settings(settings);
  EXPECT_EQ(out.auto_translate_next_pages, 20u);
  EXPECT_EQ(ids_of(out.presets), (std::vector<std::string>{"x", "x-2", "y"}));
  EXPECT_EQ(labels_of(out.presets),
            (std::vector<std::string>{"OpenAI \u00B7 gpt-4o", "OpenAI \u00B7 gpt-4o (2)",
                                      "OpenAI \u00B7 gpt-4o (3)"}));
  EXPECT_EQ(out.active_preset_id, "x") << "an id with a trailing blank names no preset";

  // Zero pages ahead is kept as 0. With no presets at all, the active id becomes empty.
  settings.auto_translate_next_pages = 0;
  settings.presets.clear();
  settings.active_preset_id = "x";
  EXPECT_EQ(normalize_app_settings(settings).auto_translate_next_pages, 0u);
  EXPECT_EQ(normalize_app_settings(settings).active_preset_id, "");
}

// Reading with no files returns the defaults and does not even create the configuration folder.
TEST_F(SettingsStoreTest, WithoutFilesTheDefaultsAreReadAndNothingIsWritten) {
  auto settings = get_app_settings(context_);
  ASSERT_TRUE(settings) << settings.error();
  EXPECT_EQ(*settings, default_app_settings());
  EXPECT_EQ(settings->default_language, (SettingsLanguage{"zh-CN", "Chinese (Simplified)"}));
  EXPECT_EQ(settings->app_language, (SettingsLanguage{"system", "Follow system"}));
  EXPECT_FALSE(std::filesystem::exists(config_));
}

// name becomes the test's name. accounts is written as the accounts file, and ids, labels and
// active are the presets expected to be derived from it.
struct DerivationCase {
  const char* name;
  TranslationProviders accounts;
  std::vector<std::string> ids;
  std::vector<std::string> labels;
  std::string active;
};

// Builds accounts from an active id and a list of provider configs.
TranslationProviders accounts_of(std::string active, std::vector<ProviderConfig> providers) {
  return TranslationProviders{std::move(active), std::move(providers)};
}

// Built-in accounts without keys derive no presets, and an OpenRouter key derives one preset. Ids
// take the form kind-model with dots turned to dashes ("gpt-5.4-mini" gives
// "openai-gpt-5-4-mini"), twins get "-2" and "(2)", and accounts with no model take the kind's
// default. The active preset is "ollama-qwen3", the first preset of the active account's kind.
const DerivationCase kDerivationCases[] = {
    {"built_ins_without_keys_are_untouched_defaults",
     default_translation_providers(std::nullopt), {}, {}, ""},
    {"keyed_openrouter_account", default_translation_providers("sk-or"),
     {"openrouter-openrouter-free"}, {"OpenRouter \u00B7 openrouter/free"},
     "openrouter-openrouter-free"},
    {"active_kind_picks_its_first_preset",
     accounts_of("ollama", {make_account("a", ProviderKind::OpenAi, "k", "gpt-4o"),
                            make_account("ollama", ProviderKind::Ollama, {}, "qwen3"),
                            make_account("b", ProviderKind::Ollama, {}, "qwen3")}),
     {"openai-gpt-4o", "ollama-qwen3", "ollama-qwen3-2"},
     {"OpenAI \u00B7 gpt-4o", "Ollama \u00B7 qwen3", "Ollama \u00B7 qwen3 (2)"}, "ollama-qwen3"},
    // The appended built-in DeepSeek account meets a twin and is suffixed before untouched
    // defaults are removed, so it stays.
    {"custom_active_id_falls_to_the_first",
     accounts_of("a", {make_account("a", ProviderKind::DeepSeek, "k"),
                       make_account("b", ProviderKind::OpenAi, "k")}),
     {"deepseek-deepseek-chat", "openai-gpt-5-4-mini", "deepseek-deepseek-chat-2"},
     {"DeepSeek \u00B7 deepseek-chat", "OpenAI \u00B7 gpt-5.4-mini",
      "DeepSeek \u00B7 deepseek-chat (2)"},
     "deepseek-deepseek-chat"},
};

// Joins the store fixture with the derivation cases.
class SettingsDerivation : public SettingsStoreTest,
                           public ::testing::WithParamInterface<DerivationCase> {};

// Until the first save, an install with accounts finds them as presets, derived on every load.
TEST_P(SettingsDerivation, FollowsTheAccountsWithoutWriting) {
  // The file names before and after the load, together with a zero count of file replacements,
  // show that derivation happens on load without writing anything.
  put_accounts(GetParam().accounts);
  const auto before = names();
  auto settings = load_app_settings(context_);
  ASSERT_TRUE(settings) << settings.error();
  EXPECT_EQ(ids_of(settings->presets), GetParam().ids);
  EXPECT_EQ(labels_of(settings->presets), GetParam().labels);
  EXPECT_EQ(settings->active_preset_id, GetParam().active);
  EXPECT_EQ(settings->default_language, default_translation_language());
  EXPECT_EQ(names(), before);
  EXPECT_EQ(files_.count(FsOperation::ReplaceFile), 0u);
}

INSTANTIATE_TEST_SUITE_P(Accounts, SettingsDerivation, ::testing::ValuesIn(kDerivationCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A settings file that lacks defaultLanguage fails the load with the reader's message and
// position. A save then fails with the same message and leaves the file byte for byte, and key
// info reports no key.
TEST_F(SettingsStoreTest, AFileThatDoesNotReadFailsWithTheReadersTextAndBlocksSaves) {
  put(kAppSettingsFile, "{\"theme\":\"system\"}");
  auto loaded = load_app_settings(context_);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error(), "missing field `defaultLanguage` at line 1 column 18");
  auto saved = save_app_settings(context_, default_app_settings());
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), loaded.error());
  EXPECT_EQ(contents(kAppSettingsFile), "{\"theme\":\"system\"}");
  EXPECT_FALSE(get_openrouter_key_info(context_).exists);
}

// The interface never sees keys and sends presets back without them.
TEST_F(SettingsStoreTest, SavingKeepsStoredKeysUnlessANewOneIsGiven) {
  // Four keyed presets are saved and then sent back. A reset key keeps the stored one, and so does
  // a blank "  ". The key "  sk-new\n" is trimmed and replaces the stored one. The id "d " matches
  // no stored "d", so its key is lost. The added Ollama preset's key is dropped.
  AppSettings first = default_app_settings();
  first.presets = {make_preset(ProviderKind::OpenRouter, "a", "m1", "sk-a"),
                   make_preset(ProviderKind::OpenAi, "b", "m2", "sk-b"),
                   make_preset(ProviderKind::OpenAi, "c", "m3", "sk-c"),
                   make_preset(ProviderKind::OpenAi, "d", "m4", "sk-d")};
  ASSERT_TRUE(save_app_settings(context_, first));

  AppSettings second = first;
  second.presets[0].api_key.reset();
  second.presets[1].api_key = "  ";
  second.presets[2].api_key = "  sk-new\n";
  second.presets[3].id = "d ";  // trimmed later, so it names no stored preset
  second.presets[3].api_key.reset();
  second.presets.push_back(make_preset(ProviderKind::Ollama, "a", "llama", "sk-x"));
  auto reply = save_app_settings(context_, second);
  ASSERT_TRUE(reply) << reply.error();

  auto loaded = load_app_settings(context_);
  ASSERT_TRUE(loaded) << loaded.error();
  ASSERT_EQ(loaded->presets.size(), 5u);
  EXPECT_EQ(loaded->presets[0].api_key, "sk-a");
  EXPECT_EQ(loaded->presets[1].api_key, "sk-b");
  EXPECT_EQ(loaded->presets[2].api_key, "sk-new");
  EXPECT_EQ(loaded->presets[3].api_key, std::nullopt);
  EXPECT_EQ(loaded->presets[4].api_key, std::nullopt) << "the local server never keeps a key";

  // The reply and every reload carry no key, only whether one is configured.
  for (const auto& preset : reply->presets) EXPECT_EQ(preset.api_key, std::nullopt);
  std::vector<bool> configured;
  for (const auto& preset : reply->presets) configured.push_back(preset.api_key_configured);
  // The configured flags follow the keys actually kept: the fourth and fifth presets have none.
  EXPECT_EQ(configured, (std::vector<bool>{true, true, true, false, false}));
  auto got = get_app_settings(context_);
  ASSERT_TRUE(got);
  for (const auto& preset : got->presets) EXPECT_EQ(preset.api_key, std::nullopt);
  // The key file holds the first OpenRouter preset's key in the fake protected form, not as plain
  // text.
  EXPECT_EQ(contents(kOpenRouterKeyFile), fake_protected("sk-a"));
}

// The keyed twin is suffixed "-2" and labelled "(2)" before the untouched default is removed, so
// only the twin remains, and it becomes the active preset.
TEST_F(SettingsStoreTest, AnUntouchedDefaultWithAKeyedTwinLeavesOnlyTheTwin) {
  AppSettings settings = default_app_settings();
  settings.presets = {make_preset(ProviderKind::OpenRouter, "", "openrouter/free"),
                      make_preset(ProviderKind::OpenRouter, "", "openrouter/free", "sk-or")};
  auto reply = save_app_settings(context_, settings);
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(ids_of(reply->presets), (std::vector<std::string>{"openrouter-openrouter-free-2"}));
  EXPECT_EQ(labels_of(reply->presets),
            (std::vector<std::string>{"OpenRouter \u00B7 openrouter/free (2)"}));
  EXPECT_EQ(reply->active_preset_id, "openrouter-openrouter-free-2");

  // The stored file and every reload carry the label without "(2)", although the id keeps its
  // "-2".
  const AppSettings expected_labels = stored_settings();
  EXPECT_EQ(labels_of(expected_labels.presets),
            (std::vector<std::string>{"OpenRouter \u00B7 openrouter/free"}));
  auto loaded = load_app_settings(context_);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(labels_of(loaded->presets),
            (std::vector<std::string>{"OpenRouter \u00B7 openrouter/free"}));
  EXPECT_EQ(ids_of(loaded->presets), (std::vector<std::string>{"openrouter-openrouter-free-2"}));
}

// The key file follows the first OpenRouter preset of every save.
TEST_F(SettingsStoreTest, TheKeyFileMirrorsTheFirstOpenRouterPreset) {
  // The first OpenRouter preset has no key, so no key file is written, even though a later
  // OpenRouter preset has one.
  AppSettings settings = default_app_settings();
  settings.presets = {make_preset(ProviderKind::OpenAi, "o", "m", "sk-openai"),
                      make_preset(ProviderKind::OpenRouter, "r1", "m1"),
                      make_preset(ProviderKind::OpenRouter, "r2", "m2", "sk-later")};
  ASSERT_TRUE(save_app_settings(context_, settings));
  EXPECT_FALSE(has_file(kOpenRouterKeyFile)) << "the first OpenRouter preset has no key";
  EXPECT_FALSE(get_openrouter_key_info(context_).exists)
      << "a later OpenRouter preset's key does not count";

  settings.presets[1].api_key = "sk-first";
  ASSERT_TRUE(save_app_settings(context_, settings));
  EXPECT_EQ(contents(kOpenRouterKeyFile), fake_protected("sk-first"));
  EXPECT_TRUE(get_openrouter_key_info(context_).exists);

  // With no OpenRouter preset left, the key file is removed. Preset "o" still reports a configured
  // key because "sk-openai" was stored under the same id and merged back.
  settings.presets = {make_preset(ProviderKind::OpenAi, "o", "m")};
  auto reply = save_app_settings(context_, settings);
  ASSERT_TRUE(reply);
  EXPECT_FALSE(has_file(kOpenRouterKeyFile));
  EXPECT_EQ(reply->presets[0].api_key, std::nullopt);
  EXPECT_TRUE(reply->presets[0].api_key_configured) << "the stored key was merged back";
}

// An EACCES fault on probing the accounts file fails the load with an OS-style message, not with
// derived defaults.
TEST_F(SettingsStoreTest, AnAccountsFileThatCannotBeLookedAtFailsTheLoad) {
  put_accounts(default_translation_providers("sk-or"));
  files_.fail(FsFault{.operation = FsOperation::Probe, .os_error = EACCES,
                      .path_contains = std::string(kTranslationProvidersFile)});
  auto loaded = load_app_settings(context_);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error(), "Permission denied (os error 13)");
}

// Key info also reads the key file directly. Its raw text counts, and text that is only blanks
// counts as no key.
TEST_F(SettingsStoreTest, KeyInfoFallsBackToTheKeyFile) {
  EXPECT_FALSE(get_openrouter_key_info(context_).exists);
  put(kOpenRouterKeyFile, "sk-file");
  EXPECT_TRUE(get_openrouter_key_info(context_).exists);
  put(kOpenRouterKeyFile, " \n");
  EXPECT_FALSE(get_openrouter_key_info(context_).exists);
}

// Replacing the key file fails with EACCES. The settings file is already written by then, so the
// save reports the error while the preset stays stored.
TEST_F(SettingsStoreTest, AFailedKeyFileLeavesTheSettingsSaved) {
  files_.fail(FsFault{.operation = FsOperation::ReplaceFile, .os_error = EACCES,
                      .path_contains = std::string(kOpenRouterKeyFile)});
  AppSettings settings = default_app_settings();
  settings.presets = {make_preset(ProviderKind::OpenRouter, "r", "m", "sk-r")};
  auto saved = save_app_settings(context_, settings);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "Permission denied (os error 13)");
  EXPECT_EQ(stored_settings().presets.size(), 1u);
  EXPECT_FALSE(has_file(kOpenRouterKeyFile));
}

// A master secret that is there but unusable stops every save, even one without keys, so keys
// that no longer open are not dropped in silence, and nothing is written in the clear.
TEST_F(SettingsStoreTest, AnUnusableMasterSecretFailsTheSaveAndWritesNothing) {
  // fail_check makes the fake secret store reject the master secret. Both saves fail with a
  // message naming its path, and the empty list of names shows that not even the folder was
  // created.
  secrets_.fail_check = true;
  AppSettings settings = default_app_settings();
  settings.presets = {make_preset(ProviderKind::OpenRouter, "r", "m", "sk-r")};
  const std::string message =
      "The master secret of the API keys must be a regular file of this user with mode 0600: "
      "/state/api_key_master_secret";
  auto saved = save_app_settings(context_, settings);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), message);
  settings.presets.clear();
  saved = save_app_settings(context_, settings);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), message);
  EXPECT_EQ(names(), std::vector<std::string>{});
}

// Each entry's code equals its index, so a message can be found by indexing with the code.
TEST(SettingsMessages, CatalogueMatchesTheCodes) {
  for (size_t i = 0; i < std::size(kSettingsMessages); ++i) {
    EXPECT_EQ(static_cast<size_t>(kSettingsMessages[i].code), i) << kSettingsMessages[i].text;
  }
  // The argument is appended as given, trailing blank included, to messages that take one, and
  // ignored by messages that do not.
  EXPECT_EQ(settings_error(SettingsError::UnknownPreset, "p ").message, "Unknown preset: p ");
  EXPECT_EQ(settings_error(SettingsError::OpenRouterKeyEmpty, "ignored").message,
            "OpenRouter API key is empty.");
}

// The cache identity is the preset id, with "|reasoning=high" added when the DeepSeek preset's
// thinking mode is High. A compatible preset with no mode gives just its id. The lookup is exact,
// so "d " is unknown.
TEST_F(SettingsStoreTest, ResolvesTheCacheIdentityOfAPresetByItsExactId) {
  AppSettings settings = default_app_settings();
  TranslationPreset deepseek = make_preset(ProviderKind::DeepSeek, "d", "deepseek-reasoner", "k");
  deepseek.thinking = ProviderReasoningMode::High;
  settings.presets = {deepseek, make_preset(ProviderKind::OpenAiCompatible, "c", "m", "k")};
  ASSERT_TRUE(save_app_settings(context_, settings));
  EXPECT_EQ(*resolve_preset_cache_identity(context_, "d"), "d|reasoning=high");
  EXPECT_EQ(*resolve_preset_cache_identity(context_, "c"), "c");
  EXPECT_EQ(resolve_preset_cache_identity(context_, "d ").error(), "Unknown preset: d ");
}

}  // namespace
}  // namespace tessary
