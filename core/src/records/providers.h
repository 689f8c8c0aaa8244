// Provider accounts: one configured model service each, and the list with the active one, as
// "translation_providers.json" holds them. The records check nothing beyond their field kinds.
#pragma once

#include <cstddef>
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

struct ProviderConfig {
  std::string id;
  std::string label;
  ProviderKind kind = ProviderKind::OpenRouter;
  std::optional<std::string> base_url;
  std::optional<std::string> api_key;  // in the file, whichever form the store hands over
  bool api_key_configured = false;
  std::optional<std::string> default_model;

  friend bool operator==(const ProviderConfig&, const ProviderConfig&) = default;
};

struct TranslationProviders {
  std::string active_provider_id;
  std::vector<ProviderConfig> providers;  // in stored order

  friend bool operator==(const TranslationProviders&, const TranslationProviders&) = default;
};

[[nodiscard]] Result<TranslationProviders> deserialize_translation_providers(std::string_view text);
std::string serialize_translation_providers_pretty(const TranslationProviders& providers);
std::string encode_translation_providers_reply(const TranslationProviders& providers);
[[nodiscard]] Result<TranslationProviders> translation_providers_from_object(const json::Value& value);
[[nodiscard]] Result<TranslationProviders> translation_providers_from_array(const json::Value& value);

[[nodiscard]] Result<ProviderConfig> deserialize_provider_config(std::string_view text);
std::string serialize_provider_config_pretty(const ProviderConfig& config);
std::string serialize_provider_config(const ProviderConfig& config);
[[nodiscard]] Result<ProviderConfig> provider_config_from_object(const json::Value& value);
[[nodiscard]] Result<ProviderConfig> provider_config_from_array(const json::Value& value);
// The field position a key selects, by exact bytes; none for a key that is skipped.
std::optional<size_t> identify_provider_config_field(std::string_view key);

}  // namespace tessary

namespace tessary::json {

template <>
struct RecordTraits<ProviderConfig> {
  using T = ProviderConfig;
  static constexpr std::string_view kName = "ProviderConfig";
  static constexpr auto kFields = std::tuple{
      field("id", &T::id),
      field("label", &T::label),
      field("kind", &T::kind),
      field("baseUrl", &T::base_url, Presence::Optional),
      field("apiKey", &T::api_key, Presence::Optional),
      field("apiKeyConfigured", &T::api_key_configured, Presence::Defaulted),
      field("defaultModel", &T::default_model, Presence::Optional),
  };
};

template <>
struct RecordTraits<TranslationProviders> {
  using T = TranslationProviders;
  static constexpr std::string_view kName = "TranslationProviders";
  static constexpr auto kFields = std::tuple{
      field("activeProviderId", &T::active_provider_id),
      field("providers", &T::providers),
  };
};

}  // namespace tessary::json
