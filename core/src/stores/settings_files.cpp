/*
 * Moves API keys between the plain form kept in memory and the protected form kept in the data
 * files, and turns the two records that carry keys into file text. Reading reveals keys in place
 * on the records just loaded. Writing protects a copy, so the caller's records keep their plain
 * keys.
 */
#include "stores/settings_files.h"

#include <utility>

namespace tessary {
namespace {

void reveal(SecretStore& secrets, std::optional<std::string>& key) {
  // An absent key stays absent; a present one is replaced by whatever reveal_stored_key gives back
  // for it.
  if (key) key = reveal_stored_key(secrets, *key);
}

Status protect(SecretStore& secrets, std::optional<std::string>& key) {
  if (!key) return Status::success();
  auto stored = secrets.protect(*key);
  // The key is left as it was and the error is passed up, which makes the whole file write fail.
  if (!stored) return std::move(stored).take_error();
  key = std::move(stored).value();
  return Status::success();
}

}  // namespace

std::mutex& settings_files_lock() {
  // A function-local static is built on first use, so every caller in the process gets the same
  // mutex.
  static std::mutex lock;
  return lock;
}

void reveal_preset_keys(SecretStore& secrets, AppSettings& settings) {
  for (TranslationPreset& preset : settings.presets) reveal(secrets, preset.api_key);
}

void reveal_account_keys(SecretStore& secrets, TranslationProviders& providers) {
  for (ProviderConfig& account : providers.providers) reveal(secrets, account.api_key);
}

Result<std::string> write_app_settings_file(SecretStore& secrets, const AppSettings& settings) {
  // This is checked before any key, so an unusable secret store fails the write even when no
  // preset has a key.
  if (auto usable = secrets.check_usable(); !usable) return std::move(usable).take_error();
  // Only this copy is protected, so `settings` still holds plain keys when the call returns.
  AppSettings stored = clone_app_settings(settings);
  for (TranslationPreset& preset : stored.presets) {
    if (auto sealed = protect(secrets, preset.api_key); !sealed) {
      return std::move(sealed).take_error();
    }
  }
  return serialize_app_settings_pretty(stored);
}

Result<std::string> write_translation_providers_file(SecretStore& secrets,
                                                     const TranslationProviders& providers) {
  if (auto usable = secrets.check_usable(); !usable) return std::move(usable).take_error();
  // The plain copy is protected here, so `providers` keeps its plain keys.
  TranslationProviders stored = providers;
  for (ProviderConfig& account : stored.providers) {
    if (auto sealed = protect(secrets, account.api_key); !sealed) {
      return std::move(sealed).take_error();
    }
  }
  return serialize_translation_providers_pretty(stored);
}

}  // namespace tessary
