// Provider accounts ("translation_providers.json") and the single OpenRouter key of older
// installs ("openrouter_key.txt"). Both are still read; the key file follows the current
// OpenRouter key whenever the accounts or the settings are saved. Replies to the interface
// never carry a key, only whether one is configured.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "records/providers.h"
#include "stores/settings_files.h"

namespace tessary {

// The key of the key file, trimmed and turned back from its protected form. A file that is
// absent or unreadable, or whose key does not open, gives "Missing OpenRouter API key at:
// {path}" without the cause; a blank one "OpenRouter API key file is empty.".
Result<std::string> read_openrouter_key(const SettingsStoreContext& context);

// Writes the trimmed key, protected, as the file's whole content; removes the file when there is
// no key or a blank one. The folder is created in every case.
Status write_openrouter_key(const SettingsStoreContext& context,
                            const std::optional<std::string>& key);

// The accounts, completed with the built-in ones; the built-ins alone when the file is missing.
// Never writes a file.
Result<TranslationProviders> load_translation_providers(const SettingsStoreContext& context);

// Every account normalised; the four built-in ids present (a missing one appended, a stored
// one completed from it, the OpenRouter one with the legacy key when it has none); the active
// id that of an account, else "openrouter".
TranslationProviders normalize_translation_providers(TranslationProviders providers,
                                                     const std::optional<std::string>& legacy_key);

// Saves the normalised accounts, then mirrors the "openrouter" account's key into the key file.
Status store_translation_providers(const SettingsStoreContext& context,
                                   const TranslationProviders& providers);

// Keys removed; `apiKeyConfigured` says whether a non-blank key was there.
TranslationProviders redact_provider_api_keys(TranslationProviders providers);

// The command bodies.
Result<TranslationProviders> get_translation_providers(const SettingsStoreContext& context);
Result<TranslationProviders> save_translation_providers(const SettingsStoreContext& context,
                                                        const TranslationProviders& incoming);
Status save_openrouter_key(const SettingsStoreContext& context, std::string_view key);

}  // namespace tessary
