// The model lists the settings offer to choose from, and the check of the stored OpenRouter
// key. Each makes one exchange and never falls back; none writes a file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "providers/exchange.h"
#include "records/providers.h"
#include "records/settings.h"
#include "stores/settings_files.h"

namespace tessary {

// The stored account of that id (trimmed), or the active one when the id is blank; "Unknown
// provider: {id}" when none has it, or the provider store's own failure.
Result<ProviderConfig> find_provider_config(const SettingsStoreContext& context,
                                            std::string_view provider_id);

// The models of a preset being edited: it gets the key stored for its id when it brings none,
// is normalised, and its account asked. The preset is not stored.
Result<std::vector<std::string>> list_preset_models(const SettingsStoreContext& context,
                                                    TranslationPreset preset,
                                                    const ExchangeOptions& options = {});

// The models of a stored account.
Result<std::vector<std::string>> list_provider_models(const SettingsStoreContext& context,
                                                      std::string_view provider_id,
                                                      const ExchangeOptions& options = {});

// Whether the stored OpenRouter account's key opens its model list.
Status test_openrouter_key(const SettingsStoreContext& context, const ExchangeOptions& options = {});

}  // namespace tessary
