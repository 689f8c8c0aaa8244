// The user's settings and translation presets ("app_settings.json"). `load_app_settings` is
// the one way the core reads them: the settings commands, the page-cache commands and every
// translation request. Settings are normalised on every load and save, so every reader sees
// unique preset ids and labels, a valid active preset and bounded options. Until the first
// save they are derived afresh on every load from the provider accounts, so users of the older
// account-based configuration find their accounts as presets.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "records/replies.h"
#include "records/settings.h"
#include "stores/settings_files.h"

namespace tessary {

// The most pages ahead of the reader that are translated in advance.
inline constexpr uint32_t kMaxPagesAhead = 20;

// "zh-CN" / "Chinese (Simplified)".
SettingsLanguage default_translation_language();

// The settings when neither the settings file nor the accounts file exists.
AppSettings default_app_settings();

// The English name of a few codes ("ja" gives "Japanese"; exact, case-sensitive); any other
// code is its own display name.
std::string language_display_name(std::string_view code);

SettingsLanguage normalize_default_language(const std::optional<SettingsLanguage>& language);

// Pure. The interface language limited to the ones it has, the default language completed,
// pages ahead capped, presets normalised and unique with untouched defaults removed, and an
// active preset that exists (or "" without presets).
AppSettings normalize_app_settings(const AppSettings& settings);

// Each incoming preset that names a stored one by id (exactly) and brings no key of its own
// takes the stored key: the interface never sees keys and sends presets back without them.
// The local server's preset never keeps one.
std::vector<TranslationPreset> merge_stored_api_keys(std::vector<TranslationPreset> incoming,
                                                     const std::vector<TranslationPreset>& stored);

// Keys removed; `apiKeyConfigured` says whether a non-blank key was there.
std::vector<TranslationPreset> redact_preset_api_keys(std::vector<TranslationPreset> presets);

// The settings file, normalised; else settings derived from the accounts file; else the
// defaults. Never writes a file.
Result<AppSettings> load_app_settings(const SettingsStoreContext& context);

// The cache identity of the preset with exactly this id, or "Unknown preset: {id}".
Result<std::string> resolve_preset_cache_identity(const SettingsStoreContext& context,
                                                  std::string_view preset_id);

// The command bodies.
Result<AppSettings> get_app_settings(const SettingsStoreContext& context);
Result<AppSettings> save_app_settings(const SettingsStoreContext& context,
                                      const AppSettings& incoming);
OpenRouterKeyInfo get_openrouter_key_info(const SettingsStoreContext& context);

}  // namespace tessary
