/*
 * Looks up a stored provider account and asks it for its model ids, for three callers: a preset
 * being edited, a stored account chosen by id, and the check of the OpenRouter key. Each path
 * loads the settings or providers it needs afresh, makes one fetch_model_ids exchange and passes
 * any failure text straight back unchanged.
 */
#include "engine/model_lists.h"

#include <utility>

#include "common/text.h"
#include "providers/provider_accounts.h"
#include "providers/provider_rules.h"
#include "stores/preset_normalization.h"
#include "stores/provider_store.h"
#include "stores/settings_store.h"

namespace tessary {

// A blank or all-whitespace id picks the active account, and "  x " looks for "x". The first
// account with an equal id wins, so with duplicate ids the earlier one is returned. The error
// names the id that was looked for, which is the active id when the argument was blank.
Result<ProviderConfig> find_provider_config(const SettingsStoreContext& context,
                                            std::string_view provider_id) {
  Result<TranslationProviders> providers = load_translation_providers(context);
  if (!providers) return std::move(providers).take_error();
  const std::string_view trimmed_id = trim(provider_id);
  const std::string wanted =
      trimmed_id.empty() ? providers->active_provider_id : std::string(trimmed_id);
  for (const ProviderConfig& account : providers->providers) {
    if (account.id == wanted) return account;
  }
  return provider_error(ProviderMessage::UnknownProvider, wanted);
}

// The preset arrives by value. The saved key is filled in before normalising, and the normalised
// preset is turned into a provider config for the single exchange.
Result<std::vector<std::string>> list_preset_models(const SettingsStoreContext& context,
                                                    TranslationPreset preset,
                                                    const ExchangeOptions& options) {
  Result<AppSettings> settings = load_app_settings(context);
  if (!settings) return std::move(settings).take_error();
  const TranslationPreset filled = fill_saved_api_key(settings->presets, std::move(preset));
  return fetch_model_ids(provider_config_for_preset(normalize_translation_preset(filled)), options);
}

Result<std::vector<std::string>> list_provider_models(const SettingsStoreContext& context,
                                                      std::string_view provider_id,
                                                      const ExchangeOptions& options) {
  Result<ProviderConfig> account = find_provider_config(context, provider_id);
  if (!account) return std::move(account).take_error();
  return fetch_model_ids(account.value(), options);
}

// The model list only serves as a probe: its ids are dropped and only whether the exchange
// succeeded is reported. A missing OpenRouter account fails with the unknown-provider text before
// any exchange.
Status test_openrouter_key(const SettingsStoreContext& context, const ExchangeOptions& options) {
  Result<ProviderConfig> account = find_provider_config(context, kOpenRouterAccountId);
  if (!account) return std::move(account).take_error();
  Result<std::vector<std::string>> models = fetch_model_ids(account.value(), options);
  if (!models) return std::move(models).take_error();
  return Status::success();
}

}  // namespace tessary
