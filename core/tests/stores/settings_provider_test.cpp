/*
 * Tests the provider-account store on the SettingsStoreTest fixture. Its file system counts
 * operations, and its key protection writes what fake_protected produces. Reads put the stored
 * accounts first, append any missing built-ins in a fixed order, and take the OpenRouter key from
 * its own key file. Saves merge incoming keys by account id, keep that key file in step with the
 * OpenRouter account or remove it, and reply with the keys redacted. ids_of and account_of let the
 * tests check order and single accounts.
 */
#include "stores/provider_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "providers/provider_accounts.h"
#include "stores/settings_store.h"
#include "stores/settings_support.h"

namespace tessary {
namespace {

using test_support::fake_protected;
using test_support::FsOperation;
using test_support::make_account;
using test_support::make_preset;
using test_support::SettingsStoreTest;

// Account ids in their returned order, so tests check the merge order and not just which accounts
// are present.
std::vector<std::string> ids_of(const TranslationProviders& providers) {
  std::vector<std::string> ids;
  for (const auto& account : providers.providers) ids.push_back(account.id);
  return ids;
}

// Finds an account by id. A missing one records a failure without stopping the test and returns a
// static default-built config, so the caller's later checks run against empty fields instead of
// crashing.
const ProviderConfig& account_of(const TranslationProviders& providers, std::string_view id) {
  for (const auto& account : providers.providers) {
    if (account.id == id) return account;
  }
  ADD_FAILURE() << "no account " << id;
  static const ProviderConfig none;
  return none;
}

// The built-ins in the order reads append them. openrouter comes first and is the active id when
// no valid one is stored.
const std::vector<std::string> kBuiltInIds = {"openrouter", "deepseek", "ollama",
                                              "openai-compatible"};

// With no configuration folder, reads give the keyless built-ins and must not create the folder.
TEST_F(SettingsStoreTest, WithoutFilesTheBuiltInAccountsAreReadAndNothingIsWritten) {
  auto providers = get_translation_providers(context_);
  ASSERT_TRUE(providers) << providers.error();
  EXPECT_EQ(providers->active_provider_id, "openrouter");
  EXPECT_EQ(ids_of(*providers), kBuiltInIds);
  for (const auto& account : providers->providers) {
    EXPECT_EQ(account.api_key, std::nullopt) << account.id;
    EXPECT_FALSE(account.api_key_configured) << account.id;
  }
  EXPECT_FALSE(std::filesystem::exists(config_));
}

struct KeyFileCase {
  const char* name;
  std::optional<std::string> contents;  // none: no file
  std::optional<std::string> key;       // none: the read fails with `error`
  std::string error;                    // "{path}" stands for the key file's path
};

// Plain and protected files are both read and trimmed of surrounding whitespace, ideographic space
// included. An all-blank file has its own error. A missing file, one the name marks as not UTF-8,
// and a damaged protected file all read as missing, with the path in the message.
const KeyFileCase kKeyFileCases[] = {
    {"plain_key_with_blanks", " \tsk-or-1\r\n", "sk-or-1", ""},
    {"protected_key", fake_protected("sk-or-2"), "sk-or-2", ""},
    {"blank_file", " \n\u3000", {}, "OpenRouter API key file is empty."},
    {"missing_file", {}, {}, "Missing OpenRouter API key at: {path}"},
    {"not_utf8", std::string("\xFF\xFE"), {}, "Missing OpenRouter API key at: {path}"},
    {"protected_but_damaged", "fake-protected:zz", {}, "Missing OpenRouter API key at: {path}"},
};

class KeyFile : public SettingsStoreTest, public ::testing::WithParamInterface<KeyFileCase> {};

TEST_P(KeyFile, ReadsTheTrimmedKeyOrSaysWhyNot) {
  const KeyFileCase& c = GetParam();
  if (c.contents) put(kOpenRouterKeyFile, *c.contents);
  auto key = read_openrouter_key(context_);
  if (c.key) {
    ASSERT_TRUE(key) << key.error();
    EXPECT_EQ(*key, *c.key);
  } else {
    ASSERT_FALSE(key);
    std::string expected = c.error;
    // Puts the fixture's real key-file path in place of the placeholder; 6 is the length of
    // "{path}".
    if (auto slot = expected.find("{path}"); slot != std::string::npos) {
      expected.replace(slot, 6, file(kOpenRouterKeyFile).string());
    }
    EXPECT_EQ(key.error(), expected);
  }
  // Without an accounts file the key reaches the OpenRouter built-in account.
  auto providers = get_translation_providers(context_);
  ASSERT_TRUE(providers) << providers.error();
  // get_translation_providers returns the first built-in, openrouter, redacted. Only its
  // configured flag shows whether the file gave a key.
  EXPECT_EQ(providers->providers[0].api_key_configured, c.key.has_value());
  EXPECT_EQ(providers->providers[0].api_key, std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Files, KeyFile, ::testing::ValuesIn(kKeyFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Stored accounts keep their order ahead of the appended built-ins. A stored key is trimmed, and
// blank base URL and model fields are filled from the matching built-in. The keyless stored
// openrouter account takes its key from the legacy key file.
TEST_F(SettingsStoreTest, StoredAccountsAreCompletedWithTheBuiltIns) {
  ProviderConfig deepseek = make_account("deepseek", ProviderKind::DeepSeek, " sk-d ");
  deepseek.label = "My DeepSeek";
  put_accounts(TranslationProviders{
      "ollama ", {make_account("mine", ProviderKind::OpenAi, "sk-m", "gpt-4o"), deepseek,
                  make_account("openrouter", ProviderKind::OpenRouter)}});
  put(kOpenRouterKeyFile, "sk-legacy");
  auto loaded = load_translation_providers(context_);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(ids_of(*loaded), (std::vector<std::string>{"mine", "deepseek", "openrouter", "ollama",
                                                       "openai-compatible"}));
  EXPECT_EQ(loaded->active_provider_id, "openrouter") << "an id with a blank names no account";
  const ProviderConfig& d = account_of(*loaded, "deepseek");
  EXPECT_EQ(d.label, "My DeepSeek");
  EXPECT_EQ(d.api_key, "sk-d");
  EXPECT_EQ(d.base_url, "https://api.deepseek.com");
  EXPECT_EQ(d.default_model, "deepseek-chat");
  EXPECT_EQ(account_of(*loaded, "openrouter").api_key, "sk-legacy");
  EXPECT_EQ(account_of(*loaded, "openrouter").default_model, "openrouter/free");
  EXPECT_EQ(account_of(*loaded, "mine").default_model, "gpt-4o");
}

// Trace of the merge: openrouter, sent without a key, keeps sk-or. a sends an empty key, so it
// loses its key but keeps its stored model. b's padded key replaces sk-b in trimmed form, and c is
// added. Stored accounts that were not sent (deepseek, ollama, openai-compatible) come back as
// bare built-ins after the sent ones.
TEST_F(SettingsStoreTest, SavingAccountsMergesKeysByIdAndReturnsThemRedacted) {
  put_accounts(TranslationProviders{
      "deepseek",
      {make_account("openrouter", ProviderKind::OpenRouter, "sk-or"),
       make_account("deepseek", ProviderKind::DeepSeek, "sk-d"),
       make_account("a", ProviderKind::OpenAi, "sk-a", "gpt-4o"),
       make_account("b", ProviderKind::OpenAi, "sk-b"),
       make_account("ollama", ProviderKind::Ollama),
       make_account("openai-compatible", ProviderKind::OpenAiCompatible)}});
  // The interface sends no keys back; an empty one removes a key; the deepseek account is left
  // out and comes back as the bare built-in.
  TranslationProviders incoming{
      " ", {make_account("openrouter", ProviderKind::OpenRouter),
            make_account("a", ProviderKind::OpenAi, ""),
            make_account("b", ProviderKind::OpenAi, "  sk-b2 "),
            make_account("c", ProviderKind::OpenAi, "sk-c")}};
  auto reply = save_translation_providers(context_, incoming);
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply->active_provider_id, "deepseek") << "a blank id keeps the stored one";
  for (const auto& account : reply->providers) EXPECT_EQ(account.api_key, std::nullopt);

  auto loaded = load_translation_providers(context_);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(ids_of(*loaded), (std::vector<std::string>{"openrouter", "a", "b", "c", "deepseek",
                                                       "ollama", "openai-compatible"}));
  EXPECT_EQ(account_of(*loaded, "openrouter").api_key, "sk-or");
  EXPECT_EQ(account_of(*loaded, "a").api_key, std::nullopt);
  EXPECT_EQ(account_of(*loaded, "a").default_model, "gpt-4o");
  EXPECT_EQ(account_of(*loaded, "b").api_key, "sk-b2");
  EXPECT_EQ(account_of(*loaded, "c").api_key, "sk-c");
  EXPECT_EQ(account_of(*loaded, "deepseek").api_key, std::nullopt);
  // The key file holds the merged OpenRouter key in protected form, the same bytes fake_protected
  // gives.
  EXPECT_EQ(contents(kOpenRouterKeyFile), fake_protected("sk-or"));
  EXPECT_EQ(account_of(*reply, "b").api_key_configured, true);
  EXPECT_EQ(account_of(*reply, "a").api_key_configured, false);
}

// An OpenRouter account saved with an empty key deletes the key file, and the accounts file is
// still written.
TEST_F(SettingsStoreTest, StoringAnOpenRouterAccountWithoutAKeyRemovesTheKeyFile) {
  put(kOpenRouterKeyFile, "sk-old");
  auto reply = save_translation_providers(
      context_, TranslationProviders{"openrouter", {make_account("openrouter",
                                                                 ProviderKind::OpenRouter, "")}});
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_FALSE(has_file(kOpenRouterKeyFile));
  EXPECT_TRUE(has_file(kTranslationProvidersFile));
}

// A key that is blank after trimming, non-breaking space included, is refused before any file is
// replaced and creates no accounts file. A valid key is trimmed, written protected and seen on the
// openrouter account, while the settings file stays byte for byte the same.
TEST_F(SettingsStoreTest, SavingTheOpenRouterKeyUpdatesTheAccountAndTheKeyFileOnly) {
  AppSettings settings = default_app_settings();
  settings.presets = {make_preset(ProviderKind::OpenAi, "o", "m", "sk-o")};
  ASSERT_TRUE(save_app_settings(context_, settings));
  const std::string settings_before = contents(kAppSettingsFile);

  const auto replaced_before = files_.count(FsOperation::ReplaceFile);
  auto blank = save_openrouter_key(context_, " \u00A0");
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error(), "OpenRouter API key is empty.");
  EXPECT_EQ(files_.count(FsOperation::ReplaceFile), replaced_before);
  EXPECT_FALSE(has_file(kTranslationProvidersFile));

  ASSERT_TRUE(save_openrouter_key(context_, "  sk-new  "));
  EXPECT_EQ(contents(kOpenRouterKeyFile), fake_protected("sk-new"));
  auto providers = load_translation_providers(context_);
  ASSERT_TRUE(providers);
  EXPECT_EQ(account_of(*providers, "openrouter").api_key, "sk-new");
  EXPECT_TRUE(account_of(*providers, "openrouter").api_key_configured);
  EXPECT_EQ(contents(kAppSettingsFile), settings_before);
}

// Redaction drops every key and sets the configured flag from a non-blank key. So a gets true, the
// blank b gets false, and c, which has no key, gets false even though its flag was set.
TEST(RedactProviderKeys, KeepsOnlyWhetherAKeyWasThere) {
  TranslationProviders providers{"openrouter",
                                 {make_account("a", ProviderKind::OpenAi, "sk"),
                                  make_account("b", ProviderKind::OpenAi, " "),
                                  make_account("c", ProviderKind::OpenAi)}};
  // Set by hand so the test shows that redaction works the flag out again instead of copying it.
  providers.providers[2].api_key_configured = true;
  const TranslationProviders redacted = redact_provider_api_keys(providers);
  std::vector<bool> configured;
  for (const auto& account : redacted.providers) {
    EXPECT_EQ(account.api_key, std::nullopt);
    configured.push_back(account.api_key_configured);
  }
  EXPECT_EQ(configured, (std::vector<bool>{true, false, false}));
}

}  // namespace
}  // namespace tessary
