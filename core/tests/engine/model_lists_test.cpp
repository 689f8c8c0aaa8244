// The model-list and key-test bodies over a configuration folder of the test's own and the
// fake model server: which account each asks, with which key.
#include <gtest/gtest.h>

#include "engine/model_lists.h"
#include "platform/config_dir.h"
#include "platform/file_system.h"
#include "stores/provider_store.h"
#include "stores/settings_store.h"
#include "support/fake_model_server.h"
#include "support/fake_secret_store.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

using test_support::FakeModelServer;

// Renders a model list as "ok:" followed by bracketed ids, or as the error, so that order and
// contents are compared in one string.
std::string outcome(const Result<std::vector<std::string>>& result) {
  if (!result) return "error: " + result.error();
  std::string joined = "ok:";
  for (const std::string& id : *result) joined += " [" + id + "]";
  return joined;
}

class ModelListCommands : public ::testing::Test {
 protected:
  // Fails the test early if the fake server could not start; every test here depends on it.
  void SetUp() override { ASSERT_EQ(server_.failure(), ""); }

  // Points the preset at the fake server's base URL. The key is optional so tests can check how a
  // missing key is resolved.
  TranslationPreset custom_preset(std::string id, std::optional<std::string> key) const {
    TranslationPreset preset;
    preset.id = std::move(id);
    preset.provider_kind = ProviderKind::OpenAiCompatible;
    preset.base_url = server_.base_url();
    preset.api_key = std::move(key);
    preset.model = "m";
    return preset;
  }

  // Saves through the real settings store into the temporary configuration folder, as
  // list_preset_models would read it.
  void store_presets(std::vector<TranslationPreset> presets) {
    AppSettings settings = default_app_settings();
    settings.presets = std::move(presets);
    auto saved = save_app_settings(context_, settings);
    ASSERT_TRUE(saved.ok()) << saved.error();
  }

  // The first argument is the id of the active account, which a blank provider id resolves to.
  void store_accounts(std::string active, std::vector<ProviderConfig> accounts) {
    TranslationProviders providers{std::move(active), std::move(accounts)};
    auto saved = save_translation_providers(context_, providers);
    ASSERT_TRUE(saved.ok()) << saved.error();
  }

  // The account's label, "Account <id>", shows up in error messages such as the OpenRouter
  // rejection.
  ProviderConfig account(std::string id, ProviderKind kind, std::string key) const {
    ProviderConfig config;
    config.id = id;
    config.label = "Account " + id;
    config.kind = kind;
    config.base_url = server_.base_url();
    config.api_key = std::move(key);
    return config;
  }

  // Expects exactly one request. Otherwise it returns "requests: N", which cannot equal any
  // expected header, so the comparison fails with the count visible.
  std::optional<std::string> sent_authorization() const {
    const auto requests = server_.requests();
    if (requests.size() != 1) return "requests: " + std::to_string(requests.size());
    return requests[0].header("Authorization");
  }

  // Members are built in declaration order: context_ needs config_dir_ and secrets_ to exist
  // first, and config_dir_ needs dir_.
  test_support::TempDir dir_;
  ConfigDirResolver config_dir_{dir_ / "com.qel.tessary"};
  test_support::ReversibleFakeSecretStore secrets_;
  SettingsStoreContext context_{config_dir_, default_file_system(), secrets_};
  FakeModelServer server_;
};

TEST_F(ModelListCommands, PresetWithoutAKeyUsesTheOneStoredForItsId) {
  store_presets({custom_preset("p1", "sk-stored")});
  server_.push(test_support::model_list_reply({"m1", "m2"}));
  // The preset passed in has no key but shares the id "p1" with the stored one, so the stored key
  // "sk-stored" is sent.
  EXPECT_EQ(outcome(list_preset_models(context_, custom_preset("p1", std::nullopt))), "ok: [m1] [m2]");
  EXPECT_EQ(sent_authorization(), "Bearer sk-stored");
}

TEST_F(ModelListCommands, NewPresetWithoutAKeyAsksNothing) {
  store_presets({custom_preset("p1", "sk-stored")});
  // No stored preset has the id "new", so the key stays missing. The call fails with the preset's
  // label before contacting the server.
  EXPECT_EQ(outcome(list_preset_models(context_, custom_preset("new", std::nullopt))),
            "error: Custom \u00B7 m API key is missing.");
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(ModelListCommands, LocalServerPresetSendsNoKey) {
  // An Ollama preset sends no Authorization header even though it carries a key.
  TranslationPreset local = custom_preset("local", "sk-ignored");
  local.provider_kind = ProviderKind::Ollama;
  server_.push(test_support::model_list_reply({"llama3.2"}));
  EXPECT_EQ(outcome(list_preset_models(context_, local)), "ok: [llama3.2]");
  EXPECT_EQ(sent_authorization(), std::nullopt);
}

TEST_F(ModelListCommands, BlankProviderIdMeansTheActiveAccount) {
  store_accounts("mine", {account("mine", ProviderKind::OpenAiCompatible, "sk-mine")});
  // The server is reset on each pass so that sent_authorization sees only that pass's request. Ids
  // are trimmed, and blank ones mean the active account.
  for (const char* id : {"", "  ", " mine "}) {
    server_.reset();
    server_.push(test_support::model_list_reply({"x"}));
    EXPECT_EQ(outcome(list_provider_models(context_, id)), "ok: [x]") << "[" << id << "]";
    EXPECT_EQ(sent_authorization(), "Bearer sk-mine") << "[" << id << "]";
  }
  // Account ids are matched case-sensitively after trimming.
  EXPECT_EQ(outcome(list_provider_models(context_, "Mine")), "error: Unknown provider: Mine");
}

TEST_F(ModelListCommands, OpenRouterKeyTestPassesOrNamesTheRejection) {
  store_accounts("openrouter", {account("openrouter", ProviderKind::OpenRouter, "sk-or")});
  ExchangeOptions options;
  // The OpenRouter host is overridden with the fake server's origin, so the key test reaches it.
  options.openrouter_host = server_.origin();

  server_.push(test_support::model_list_reply({"openrouter/free"}));
  Status passed = test_openrouter_key(context_, options);
  EXPECT_TRUE(passed.ok()) << passed.error();

  server_.push(test_support::json_reply(401, R"({"error":{"message":"No auth credentials found"}})"));
  Status rejected = test_openrouter_key(context_, options);
  ASSERT_FALSE(rejected.ok());
  // The error joins the account label, the HTTP status and the message from the server's JSON
  // error.
  EXPECT_EQ(rejected.error(), "Account openrouter error: 401 Unauthorized No auth credentials found");
}

TEST_F(ModelListCommands, OpenRouterKeyTestWithoutAKeyAsksNothing) {
  // No accounts are stored, so there is no OpenRouter key and nothing is sent.
  Status missing = test_openrouter_key(context_);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "OpenRouter API key is missing.");
  EXPECT_TRUE(server_.requests().empty());
}

}  // namespace
}  // namespace tessary
