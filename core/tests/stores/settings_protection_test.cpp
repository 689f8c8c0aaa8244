// The keys at rest, with the real key protection: a master secret in a state folder of the
// test's own, bound to a machine id and a user id the test chooses.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/config_dir.h"
#include "platform/file_system.h"
#include "platform/secret_store.h"
#include "stores/provider_store.h"
#include "stores/settings_store.h"
#include "stores/settings_support.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;
using test_support::list_names;
using test_support::make_account;
using test_support::make_preset;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

constexpr std::string_view kPresetKey = "sk-or-v1-preset-0123456789";
constexpr std::string_view kAccountKey = "sk-deepseek-account-abcdef";
constexpr std::string_view kSecondKey = "sk-openai-second-key-98765";
const SecretBinding kThisMachine{.machine_id = "3d1219c7c4c5404aaa1f6d2a48adfda4",
                                 .user_id = 1000};

class KeyProtectionTest : public ::testing::Test {
 protected:
  SettingsStoreContext context(const fs::path& config, SecretStore& secrets) {
    resolvers_.push_back(std::make_unique<ConfigDirResolver>(config));
    return SettingsStoreContext{*resolvers_.back(), files_, secrets};
  }

  // Every byte under the folder, so a key cannot hide in any file.
  std::string all_bytes(const fs::path& folder) {
    std::string bytes;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (entry.is_regular_file()) bytes += read_file(entry.path());
    }
    return bytes;
  }

  void save_keys(const SettingsStoreContext& ctx) {
    AppSettings settings = default_app_settings();
    settings.presets = {make_preset(ProviderKind::OpenRouter, "r", "m", std::string(kPresetKey)),
                        make_preset(ProviderKind::OpenAi, "o", "m", std::string(kSecondKey))};
    auto saved = save_app_settings(ctx, settings);
    ASSERT_TRUE(saved) << saved.error();
    auto accounts = save_translation_providers(
        ctx, TranslationProviders{"deepseek", {make_account("deepseek", ProviderKind::DeepSeek,
                                                            std::string(kAccountKey))}});
    ASSERT_TRUE(accounts) << accounts.error();
    // The accounts' save mirrored their (keyless) OpenRouter account; the settings' key again.
    ASSERT_TRUE(save_app_settings(ctx, settings));
  }

  TempDir root_;
  fs::path config_ = root_ / "config" / "com.qel.tessary";
  fs::path state_ = root_ / "state" / "com.qel.tessary";
  RealFileSystem files_;
  LocalSecretStore secrets_{state_, kThisMachine};
  std::vector<std::unique_ptr<ConfigDirResolver>> resolvers_;
};

TEST_F(KeyProtectionTest, SavedFilesHoldNoKeyBytesAndReadBackTheKeys) {
  const SettingsStoreContext ctx = context(config_, secrets_);
  save_keys(ctx);
  const std::string bytes = all_bytes(config_);
  for (std::string_view key : {kPresetKey, kAccountKey, kSecondKey}) {
    EXPECT_EQ(bytes.find(key), std::string::npos) << key;
    EXPECT_EQ(bytes.find(key.substr(3, 12)), std::string::npos) << key;
  }
  EXPECT_EQ(list_names(config_),
            (std::vector<std::string>{"app_settings.json", "openrouter_key.txt",
                                      "translation_providers.json"}));
  EXPECT_TRUE(read_file(config_ / kOpenRouterKeyFile).starts_with(kProtectedPrefix));

  auto settings = load_app_settings(ctx);
  ASSERT_TRUE(settings) << settings.error();
  EXPECT_EQ(settings->presets[0].api_key, kPresetKey);
  EXPECT_EQ(settings->presets[1].api_key, kSecondKey);
  EXPECT_EQ(*read_openrouter_key(ctx), kPresetKey);
  auto accounts = load_translation_providers(ctx);
  ASSERT_TRUE(accounts);
  EXPECT_EQ(accounts->providers[0].api_key, kAccountKey);
  EXPECT_TRUE(get_openrouter_key_info(ctx).exists);

  // The master secret lies outside the configuration folder, private to the user.
  struct stat info {};
  ASSERT_EQ(::stat((state_ / kMasterSecretFileName).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

struct ElsewhereCase {
  const char* name;
  SecretBinding binding;
  bool own_state;  // another machine has a master secret of its own
};

class CopiedConfiguration : public KeyProtectionTest,
                            public ::testing::WithParamInterface<ElsewhereCase> {};

// A copy of the configuration folder opens no key for another machine or user: each reads as
// no key, and nothing else of the settings is lost.
TEST_P(CopiedConfiguration, ReadsNoKey) {
  save_keys(context(config_, secrets_));
  const fs::path copy = root_ / "copy" / "com.qel.tessary";
  fs::create_directories(copy.parent_path());
  fs::copy(config_, copy, fs::copy_options::recursive);

  LocalSecretStore other{GetParam().own_state ? root_ / "other-state" : state_,
                         GetParam().binding};
  const SettingsStoreContext ctx = context(copy, other);
  auto settings = get_app_settings(ctx);
  ASSERT_TRUE(settings) << settings.error();
  ASSERT_EQ(settings->presets.size(), 2u);
  for (const auto& preset : settings->presets) EXPECT_FALSE(preset.api_key_configured);
  EXPECT_EQ(read_openrouter_key(ctx).error(),
            "Missing OpenRouter API key at: " + (copy / kOpenRouterKeyFile).string());
  EXPECT_FALSE(get_openrouter_key_info(ctx).exists);
  auto accounts = get_translation_providers(ctx);
  ASSERT_TRUE(accounts);
  for (const auto& account : accounts->providers) EXPECT_FALSE(account.api_key_configured);
}

const ElsewhereCase kElsewhereCases[] = {
    {"other_machine", {.machine_id = "0123456789abcdef0123456789abcdef", .user_id = 1000}, true},
    {"other_machine_id_same_secret",
     {.machine_id = "0123456789abcdef0123456789abcdef", .user_id = 1000}, false},
    {"other_user", {.machine_id = kThisMachine.machine_id, .user_id = 1001}, false},
};
INSTANTIATE_TEST_SUITE_P(Elsewhere, CopiedConfiguration, ::testing::ValuesIn(kElsewhereCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Files from an older install hold keys in the clear: they are read as keys and protected by
// the next save of their file.
TEST_F(KeyProtectionTest, PlainKeysFromAnOlderInstallAreProtectedAtTheNextSave) {
  const SettingsStoreContext ctx = context(config_, secrets_);
  fs::create_directories(config_);
  write_file(config_ / kOpenRouterKeyFile, std::string(kPresetKey) + "\n");
  TranslationPreset plain = make_preset(ProviderKind::OpenAi, "o", "m", std::string(kSecondKey));
  AppSettings old = default_app_settings();
  old.presets = {plain};
  write_file(config_ / kAppSettingsFile, serialize_app_settings_pretty(old));

  EXPECT_EQ(*read_openrouter_key(ctx), kPresetKey);
  auto loaded = load_app_settings(ctx);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->presets[0].api_key, kSecondKey);

  // The OpenRouter account sent back without a key keeps the legacy key it was loaded with.
  const TranslationProviders keyless{"openrouter",
                                     {make_account("openrouter", ProviderKind::OpenRouter)}};
  ASSERT_TRUE(save_translation_providers(ctx, keyless));
  EXPECT_TRUE(read_file(config_ / kOpenRouterKeyFile).starts_with(kProtectedPrefix));
  // Settings saved as the interface sends them: the stored key is merged back in.
  AppSettings incoming = *loaded;
  incoming.presets[0].api_key.reset();
  ASSERT_TRUE(save_app_settings(ctx, incoming));

  const std::string bytes = all_bytes(config_);
  EXPECT_EQ(bytes.find(kPresetKey), std::string::npos);
  EXPECT_EQ(bytes.find(kSecondKey), std::string::npos);
  EXPECT_EQ(load_app_settings(ctx)->presets[0].api_key, kSecondKey);
  auto accounts = load_translation_providers(ctx);
  ASSERT_TRUE(accounts);
  EXPECT_EQ(accounts->providers[0].api_key, kPresetKey);
  EXPECT_FALSE(fs::exists(config_ / kOpenRouterKeyFile)) << "no OpenRouter preset to mirror";
}

// A master secret of the wrong mode fails every save with the reason, and the files stay as
// they were: no key is ever written in the clear instead.
TEST_F(KeyProtectionTest, AnUnusableMasterSecretFailsTheSave) {
  const SettingsStoreContext ctx = context(config_, secrets_);
  save_keys(ctx);
  const std::string before = all_bytes(config_);
  const fs::path master = state_ / kMasterSecretFileName;
  fs::permissions(master, fs::perms(0640));
  const std::string message =
      "The master secret of the API keys must be a regular file of this user with mode 0600: " +
      master.string();

  AppSettings settings = default_app_settings();
  settings.presets = {make_preset(ProviderKind::OpenRouter, "r", "m", "sk-fresh-key-000")};
  EXPECT_EQ(save_app_settings(ctx, settings).error(), message);
  settings.presets.clear();
  EXPECT_EQ(save_app_settings(ctx, settings).error(), message);
  EXPECT_EQ(save_openrouter_key(ctx, "sk-fresh-key-000").error(), message);
  EXPECT_EQ(save_translation_providers(ctx, TranslationProviders{"openrouter", {}}).error(),
            message);
  EXPECT_EQ(all_bytes(config_), before);
  EXPECT_EQ(all_bytes(config_).find("sk-fresh-key-000"), std::string::npos);
}

}  // namespace
}  // namespace tessary
