/*
 * Provider records are bound here to the generic JSON reader and writers. The pretty form is for
 * the stored file, the compact form is the reply, and the `from_object` and `from_array` readers
 * take a value that is already parsed. Both writers use the same `RecordTraits` table, so they
 * write the same camelCase keys.
 */
#include "records/providers.h"

#include "records/field_lookup.h"

namespace tessary {

Result<TranslationProviders> deserialize_translation_providers(std::string_view text) {
  return json::read_text<TranslationProviders>(text);
}
std::string serialize_translation_providers_pretty(const TranslationProviders& providers) {
  return json::write_pretty(providers);
}
std::string encode_translation_providers_reply(const TranslationProviders& providers) {
  return json::write_compact(providers);
}
Result<TranslationProviders> translation_providers_from_object(const json::Value& value) {
  return json::read_object_value<TranslationProviders>(value);
}
Result<TranslationProviders> translation_providers_from_array(const json::Value& value) {
  return json::read_array_value<TranslationProviders>(value);
}

// "apiKeyConfigured" is `Defaulted` in the table, so text without it reads as false; the keys
// marked `Optional` read as absent instead.
Result<ProviderConfig> deserialize_provider_config(std::string_view text) {
  return json::read_text<ProviderConfig>(text);
}
std::string serialize_provider_config_pretty(const ProviderConfig& config) {
  return json::write_pretty(config);
}
std::string serialize_provider_config(const ProviderConfig& config) {
  return json::write_compact(config);
}
Result<ProviderConfig> provider_config_from_object(const json::Value& value) {
  return json::read_object_value<ProviderConfig>(value);
}
Result<ProviderConfig> provider_config_from_array(const json::Value& value) {
  return json::read_array_value<ProviderConfig>(value);
}
// Positions follow the `ProviderConfig` table: "id" gives 0, "kind" gives 2, "apiKeyConfigured"
// gives 5 and "defaultModel" gives 6, while the snake_case "api_key" gives none.
std::optional<size_t> identify_provider_config_field(std::string_view key) {
  return records_detail::identify_field<ProviderConfig>(key);
}

}  // namespace tessary
