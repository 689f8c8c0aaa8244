// The settings-store tests' fixture: a fresh configuration folder per test, a file system that
// can be told to fail, and a reversible fake key protection, with small helpers for the files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "json/record.h"
#include "platform/config_dir.h"
#include "records/providers.h"
#include "records/settings.h"
#include "stores/settings_files.h"
#include "support/fake_secret_store.h"
#include "support/faulty_file_system.h"
#include "support/temp_dir.h"

namespace tessary::test_support {

// Each test gets a fresh temporary root. The members are initialized in declaration order, so
// context_ comes last, after the resolver, the file system and the secret store that it is built
// from.
class SettingsStoreTest : public ::testing::Test {
 protected:
  // Paths are taken relative to the settings folder, which the fixture does not create.
  std::filesystem::path file(std::string_view name) const { return config_ / name; }
  bool has_file(std::string_view name) const { return std::filesystem::exists(file(name)); }
  std::string contents(std::string_view name) const { return read_file(file(name)); }
  // Creates the folder first, because tests start without it.
  void put(std::string_view name, std::string_view text) {
    std::filesystem::create_directories(config_);
    write_file(file(name), text);
  }
  // The files of the configuration folder, or none when it does not exist.
  std::vector<std::string> names() const {
    if (!std::filesystem::exists(config_)) return {};
    return list_names(config_);
  }

  void put_accounts(const TranslationProviders& providers) {
    put(kTranslationProvidersFile, serialize_translation_providers_pretty(providers));
  }
  void put_settings(const AppSettings& settings) {
    put(kAppSettingsFile, serialize_app_settings_pretty(settings));
  }
  // A parse failure is recorded without stopping the test, and an empty AppSettings is returned so
  // later checks still run.
  AppSettings stored_settings() const {
    auto settings = deserialize_app_settings(contents(kAppSettingsFile));
    EXPECT_TRUE(settings) << settings.error();
    return settings ? *settings : AppSettings{};
  }

  TempDir root_;
  std::filesystem::path config_ = root_ / "config" / "com.qel.tessary";
  ConfigDirResolver resolver_{config_};
  FaultyFileSystem files_;
  ReversibleFakeSecretStore secrets_;
  SettingsStoreContext context_{resolver_, files_, secrets_};
};

// The label is left empty, so labels come only from normalization.
inline TranslationPreset make_preset(ProviderKind kind, std::string id, std::string model,
                                     std::optional<std::string> api_key = {}) {
  TranslationPreset preset;
  preset.id = std::move(id);
  preset.provider_kind = kind;
  preset.model = std::move(model);
  preset.api_key = std::move(api_key);
  return preset;
}

// The label is copied from id before id is moved out.
inline ProviderConfig make_account(std::string id, ProviderKind kind,
                                   std::optional<std::string> api_key = {},
                                   std::optional<std::string> default_model = {}) {
  ProviderConfig account;
  account.label = id;
  account.id = std::move(id);
  account.kind = kind;
  account.api_key = std::move(api_key);
  account.default_model = std::move(default_model);
  return account;
}

}  // namespace tessary::test_support
