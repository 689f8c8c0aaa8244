/*
 * Loads, normalises, saves and redacts provider accounts, and keeps the legacy OpenRouter key file
 * in step with them. Loading reads the key file first and passes its key as the legacy key, so the
 * built-in OpenRouter account can take it over when it has none. Storing writes the accounts file
 * first, then writes or removes the key file according to the normalised OpenRouter account's key.
 * The two command writers hold settings_files_lock from their load to their save. Every reply is
 * passed through redact_provider_api_keys, which keeps only the configured flag.
 */
#include "stores/provider_store.h"

#include <algorithm>
#include <utility>

#include "common/text.h"
#include "providers/provider_accounts.h"
#include "stores/settings_errors.h"

namespace tessary {
namespace {

// The first account with exactly this id (ids are compared byte for byte, never trimmed).
template <class Providers>
auto* find_account(Providers& providers, std::string_view id) {
  // As a template this serves const and non-const lists alike; the returned pointer points into
  // the vector and is invalid once the vector grows.
  auto found = std::find_if(providers.providers.begin(), providers.providers.end(),
                            [&](const ProviderConfig& account) { return account.id == id; });
  return found == providers.providers.end() ? nullptr : &*found;
}

bool has_key(const std::optional<std::string>& key) { return key && !is_blank(*key); }

// An account the interface sent, completed from the stored one of the same id. The interface
// never sees keys, so an absent key keeps the stored one and an empty text removes it.
ProviderConfig merge_account(ProviderConfig incoming, const ProviderConfig& stored) {
  // A field the interface left absent is taken from the stored account; a present one, even empty,
  // is kept. For the key, an absent value keeps the stored key, a blank one removes it, and
  // anything else is trimmed.
  if (!incoming.base_url) incoming.base_url = stored.base_url;
  if (!incoming.default_model) incoming.default_model = stored.default_model;
  if (!incoming.api_key) {
    incoming.api_key = stored.api_key;
  } else if (is_blank(*incoming.api_key)) {
    incoming.api_key.reset();
  } else {
    incoming.api_key = trimmed(*incoming.api_key);
  }
  return incoming;
}

}  // namespace

Result<std::string> read_openrouter_key(const SettingsStoreContext& context) {
  // A path failure is returned before any read is attempted.
  auto path = data_file_path(context.data(), kOpenRouterKeyFile);
  if (!path) return std::move(path).take_error();
  const auto missing = [&] {
    return settings_error(SettingsError::MissingOpenRouterKey, path->string());
  };
  auto bytes = context.files.read_file(*path);
  // Bytes that are not valid UTF-8 are reported as a missing key, not as a separate error.
  if (!bytes || !is_valid_utf8(*bytes)) return missing();
  const std::string_view text = trim(*bytes);
  if (text.empty()) return settings_error(SettingsError::OpenRouterKeyFileEmpty);
  auto key = reveal_stored_key(context.secrets, text);
  if (!key) return missing();
  return std::move(*key);
}

Status write_openrouter_key(const SettingsStoreContext& context,
                            const std::optional<std::string>& key) {
  // The save path is prepared before the key is checked, so the folder is created even when the
  // file ends up removed.
  auto path = prepare_data_file_save(context.data(), kOpenRouterKeyFile);
  if (!path) return std::move(path).take_error();
  if (!has_key(key)) return remove_file_if_present(context.files, *path);
  auto stored = context.secrets.protect(trim(*key));
  if (!stored) return std::move(stored).take_error();
  return replace_data_file(context.files, *path, *stored, kPlainWording);
}

TranslationProviders normalize_translation_providers(TranslationProviders providers,
                                                     const std::optional<std::string>& legacy_key) {
  const TranslationProviders built_ins = default_translation_providers(legacy_key);
  // Stored accounts are normalised first, so the built-in defaults fill only fields that are still
  // absent afterwards.
  for (ProviderConfig& account : providers.providers) normalize_provider_config(account);
  for (const ProviderConfig& built_in : built_ins.providers) {
    ProviderConfig* account = find_account(providers, built_in.id);
    if (!account) {
      // A missing built-in is appended in catalogue order, carrying the legacy key if it has one.
      providers.providers.push_back(built_in);
      continue;
    }
    if (!account->base_url) account->base_url = built_in.base_url;
    if (!account->default_model) account->default_model = built_in.default_model;
    if (!account->api_key) account->api_key = built_in.api_key;
    // The configured flag is recomputed here only for accounts that have a built-in id.
    account->api_key_configured = has_key(account->api_key);
  }
  const std::string& active = providers.active_provider_id;
  // An active id that is blank, or that names no account, falls back to "openrouter".
  if (is_blank(active) || !find_account(providers, active)) {
    providers.active_provider_id = std::string(kOpenRouterAccountId);
  }
  return providers;
}

Result<TranslationProviders> load_translation_providers(const SettingsStoreContext& context) {
  if (auto path = data_file_path(context.data(), kTranslationProvidersFile); !path) {
    return std::move(path).take_error();
  }
  // A key file that is missing, unreadable or blank only means there is no legacy key.
  std::optional<std::string> legacy_key;
  if (auto key = read_openrouter_key(context)) legacy_key = std::move(key).value();

  auto text = read_data_file_text(context.data(), kTranslationProvidersFile, kPlainWording);
  if (!text) return std::move(text).take_error();
  // A missing file yields the built-ins directly, without another normalisation pass.
  if (!text->has_value()) return default_translation_providers(legacy_key);
  auto record = deserialize_translation_providers(**text);
  if (!record) return std::move(record).take_error();
  // Keys are revealed before normalisation, so the legacy key fills only an account that stores no
  // key.
  reveal_account_keys(context.secrets, *record);
  return normalize_translation_providers(std::move(record).value(), legacy_key);
}

Status store_translation_providers(const SettingsStoreContext& context,
                                   const TranslationProviders& providers) {
  auto path = prepare_data_file_save(context.data(), kTranslationProvidersFile);
  if (!path) return std::move(path).take_error();
  // No legacy key is passed, so an old key from the key file is not put back while saving.
  const TranslationProviders normalized = normalize_translation_providers(providers, std::nullopt);
  auto text = write_translation_providers_file(context.secrets, normalized);
  if (!text) return std::move(text).take_error();
  // When the accounts file fails to save, the key file is left untouched.
  if (auto saved = replace_data_file(context.files, *path, *text, kPlainWording); !saved) {
    return saved;
  }
  const ProviderConfig* openrouter = find_account(normalized, kOpenRouterAccountId);
  // A missing OpenRouter account or key removes the key file.
  return write_openrouter_key(context, openrouter ? openrouter->api_key : std::nullopt);
}

TranslationProviders redact_provider_api_keys(TranslationProviders providers) {
  for (ProviderConfig& account : providers.providers) {
    account.api_key_configured = has_key(account.api_key);
    account.api_key.reset();
  }
  return providers;
}

Result<TranslationProviders> get_translation_providers(const SettingsStoreContext& context) {
  auto providers = load_translation_providers(context);
  if (!providers) return providers;
  return redact_provider_api_keys(std::move(providers).value());
}

Result<TranslationProviders> save_translation_providers(const SettingsStoreContext& context,
                                                        const TranslationProviders& incoming) {
  // The lock spans load, merge and store, so another settings writer cannot save in between.
  std::scoped_lock lock{settings_files_lock()};
  auto stored = load_translation_providers(context);
  if (!stored) return stored;

  TranslationProviders merged;
  merged.active_provider_id = is_blank(incoming.active_provider_id)
                                  ? stored->active_provider_id
                                  : incoming.active_provider_id;
  // Only the accounts sent are kept; a stored account that was not sent is dropped, unless it has
  // a built-in id, in which case normalisation appends the catalogue default without the stored
  // key.
  for (const ProviderConfig& account : incoming.providers) {
    const ProviderConfig* previous = find_account(*stored, account.id);
    // An account with no stored match is kept exactly as sent, key included.
    merged.providers.push_back(previous ? merge_account(account, *previous) : account);
  }
  merged = normalize_translation_providers(std::move(merged), std::nullopt);
  if (auto saved = store_translation_providers(context, merged); !saved) {
    return std::move(saved).take_error();
  }
  return redact_provider_api_keys(std::move(merged));
}

Status save_openrouter_key(const SettingsStoreContext& context, std::string_view key) {
  // A blank key is rejected before the lock is taken.
  if (is_blank(key)) return settings_error(SettingsError::OpenRouterKeyEmpty);
  std::scoped_lock lock{settings_files_lock()};
  auto accounts = load_translation_providers(context);
  if (!accounts) return std::move(accounts).take_error();
  // Loaded accounts always hold the "openrouter" account: normalisation puts it back.
  if (ProviderConfig* openrouter = find_account(*accounts, kOpenRouterAccountId)) {
    openrouter->api_key = trimmed(key);
    normalize_provider_config(*openrouter);
  }
  // Storing also rewrites the key file with this new key.
  return store_translation_providers(context, *accounts);
}

}  // namespace tessary
