// The user's settings and translation presets, as "app_settings.json" holds them and as the
// settings commands send and receive them. Reading applies no normalisation; the settings
// store settles trimming, caps and ids afterwards.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "common/result.h"
#include "json/record.h"
#include "json/value.h"
#include "records/enums.h"

namespace tessary {

// A language as the settings hold it: code first, then label ([code, label] as an array).
struct SettingsLanguage {
  std::string code;
  std::string label;

  friend bool operator==(const SettingsLanguage&, const SettingsLanguage&) = default;
};

inline constexpr std::string_view kSystemLanguageCode = "system";
inline constexpr std::string_view kSystemLanguageLabel = "Follow system";

// The interface language when the settings name none: follow the system's language.
inline SettingsLanguage default_app_language() {
  return SettingsLanguage{std::string(kSystemLanguageCode), std::string(kSystemLanguageLabel)};
}

// One named way of translating: a model service, a model and its switches.
struct TranslationPreset {
  std::string id;
  std::string label;
  ProviderKind provider_kind = ProviderKind::OpenRouter;
  std::optional<std::string> base_url;
  std::optional<std::string> api_key;
  bool api_key_configured = false;
  std::string model;
  std::optional<ProviderReasoningMode> thinking;
  std::optional<ProviderReasoningMode> reasoning;
  bool coding_plan = false;

  friend bool operator==(const TranslationPreset&, const TranslationPreset&) = default;
};

struct AppSettings {
  Theme theme = Theme::System;
  SettingsLanguage app_language = default_app_language();
  SettingsLanguage default_language;
  std::string active_preset_id;
  bool auto_fallback_enabled = false;
  uint32_t auto_translate_next_pages = 1;
  bool translate_all_slow_mode = false;
  AccentColor accent_color = AccentColor::Blue;
  std::vector<TranslationPreset> presets;  // the user's order, which is also the fallback order

  friend bool operator==(const AppSettings&, const AppSettings&) = default;
};

// "app_settings.json" and the replies of the settings commands.
[[nodiscard]] Result<AppSettings> deserialize_app_settings(std::string_view text);
std::string serialize_app_settings_pretty(const AppSettings& settings);
std::string encode_app_settings_reply(const AppSettings& settings);
// The `settings` argument, by its JSON form.
[[nodiscard]] Result<AppSettings> app_settings_from_object(const json::Value& value);
[[nodiscard]] Result<AppSettings> app_settings_from_array(const json::Value& value);

// The `preset` argument of the preset commands, by its JSON form.
[[nodiscard]] Result<TranslationPreset> translation_preset_from_object(const json::Value& value);
[[nodiscard]] Result<TranslationPreset> translation_preset_from_array(const json::Value& value);

// Deep copies: the settings store, the preset look-up and the engine each take their own.
AppSettings clone_app_settings(const AppSettings& settings);
TranslationPreset clone_translation_preset(const TranslationPreset& preset);

}  // namespace tessary

namespace tessary::json {

template <>
struct RecordTraits<SettingsLanguage> {
  using T = SettingsLanguage;
  static constexpr std::string_view kName = "SettingsLanguage";
  static constexpr auto kFields = std::tuple{
      field("code", &T::code),
      field("label", &T::label),
  };
};

template <>
struct RecordTraits<TranslationPreset> {
  using T = TranslationPreset;
  static constexpr std::string_view kName = "TranslationPreset";
  static constexpr auto kFields = std::tuple{
      field("id", &T::id),
      field("label", &T::label),
      field("providerKind", &T::provider_kind),
      field("baseUrl", &T::base_url, Presence::Optional),
      field("apiKey", &T::api_key, Presence::Optional),
      field("apiKeyConfigured", &T::api_key_configured, Presence::Defaulted),
      field("model", &T::model),
      field("thinking", &T::thinking, Presence::OptionalDefaulted),
      field("reasoning", &T::reasoning, Presence::OptionalDefaulted),
      field("codingPlan", &T::coding_plan, Presence::Defaulted),
  };
};

template <>
struct RecordTraits<AppSettings> {
  using T = AppSettings;
  static constexpr std::string_view kName = "AppSettings";
  static constexpr auto kFields = std::tuple{
      field("theme", &T::theme),
      field("appLanguage", &T::app_language, Presence::Defaulted),
      field("defaultLanguage", &T::default_language),
      field("activePresetId", &T::active_preset_id),
      field("autoFallbackEnabled", &T::auto_fallback_enabled, Presence::Defaulted),
      field("autoTranslateNextPages", &T::auto_translate_next_pages, Presence::Defaulted),
      field("translateAllSlowMode", &T::translate_all_slow_mode, Presence::Defaulted),
      field("accentColor", &T::accent_color, Presence::Defaulted),
      field("presets", &T::presets),
  };
};

}  // namespace tessary::json
