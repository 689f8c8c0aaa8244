#include "records/settings.h"

namespace tessary {

Result<AppSettings> deserialize_app_settings(std::string_view text) {
  return json::read_text<AppSettings>(text);
}
std::string serialize_app_settings_pretty(const AppSettings& settings) {
  return json::write_pretty(settings);
}
std::string encode_app_settings_reply(const AppSettings& settings) {
  return json::write_compact(settings);
}
Result<AppSettings> app_settings_from_object(const json::Value& value) {
  return json::read_object_value<AppSettings>(value);
}
Result<AppSettings> app_settings_from_array(const json::Value& value) {
  return json::read_array_value<AppSettings>(value);
}

Result<TranslationPreset> translation_preset_from_object(const json::Value& value) {
  return json::read_object_value<TranslationPreset>(value);
}
Result<TranslationPreset> translation_preset_from_array(const json::Value& value) {
  return json::read_array_value<TranslationPreset>(value);
}

// Every member is a value (texts, flags, enumerations, a list of presets), so a plain copy is
// already deep and shares nothing with its source, each preset included.
AppSettings clone_app_settings(const AppSettings& settings) { return settings; }

TranslationPreset clone_translation_preset(const TranslationPreset& preset) { return preset; }

}  // namespace tessary
