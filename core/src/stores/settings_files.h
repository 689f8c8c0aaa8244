// What the settings store and the provider store share: where their three files are, how the
// API keys in them are kept, and the one lock their writers take.
//
// API keys are the key itself in memory and in every command argument; in a data file each one
// is kept only in its protected form (platform/secret_store.h). A stored value without the
// protected marker is a key from an older install written in the clear: it is taken as the key
// and protected at the next save. A protected value that does not open (another user or
// machine, a damaged value) reads as no key. A save never writes a key in the clear: when the
// key cannot be protected the save fails and the old file stays.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "platform/config_dir.h"
#include "platform/data_file.h"
#include "platform/file_system.h"
#include "platform/secret_store.h"
#include "records/providers.h"
#include "records/settings.h"

namespace tessary {

inline constexpr std::string_view kAppSettingsFile = "app_settings.json";
inline constexpr std::string_view kTranslationProvidersFile = "translation_providers.json";
inline constexpr std::string_view kOpenRouterKeyFile = "openrouter_key.txt";

// Borrowed parts, owned by whoever runs the commands (the shell, the runner, a test).
struct SettingsStoreContext {
  const ConfigDirResolver& config_dir;
  FileSystem& files;
  SecretStore& secrets;

  DataFileContext data() const { return DataFileContext{config_dir, files}; }
};

// Held by every command that writes the settings, the accounts or the key file, from its first
// load to its last save. Those commands write two of the three files and read the third, so
// one lock for the three keeps a save from mixing with another and needs no lock order.
std::mutex& settings_files_lock();

// The stored keys of the records turned back into keys, in place.
void reveal_preset_keys(SecretStore& secrets, AppSettings& settings);
void reveal_account_keys(SecretStore& secrets, TranslationProviders& providers);

// The pretty file text with every key in its protected form, or the protection's failure. A
// master secret that is there but unusable fails these even without a key to protect.
Result<std::string> write_app_settings_file(SecretStore& secrets, const AppSettings& settings);
Result<std::string> write_translation_providers_file(SecretStore& secrets,
                                                     const TranslationProviders& providers);

}  // namespace tessary
