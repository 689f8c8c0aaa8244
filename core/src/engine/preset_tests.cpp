/*
 * Runs one short test translation per preset and turns each outcome into a PresetTestResult, so a
 * failing service becomes a result instead of a command error. Both entry points load the settings
 * once and choose the language with test_language. They then hand each preset to test_one, which
 * fills in the saved key, normalises, checks the model and sends one chat completion at
 * temperature 0.
 */
#include "engine/preset_tests.h"

#include <utility>

#include "engine/engine_messages.h"
#include "engine/prompts.h"
#include "providers/exchange.h"
#include "providers/provider_rules.h"
#include "stores/preset_normalization.h"
#include "stores/settings_store.h"

namespace tessary {
namespace {

// An explicit language is used as given. Otherwise the default language's label and code are
// copied into a TargetLanguage.
TargetLanguage test_language(const AppSettings& settings,
                             const std::optional<TargetLanguage>& target_language) {
  if (target_language) return *target_language;
  return TargetLanguage{settings.default_language.label, settings.default_language.code};
}

PresetTestResult test_one(const EngineContext& context, const AppSettings& settings,
                          const TranslationPreset& given, const TargetLanguage& language) {
  // The result's id and label are taken after normalisation, not from the preset as received.
  const TranslationPreset preset =
      normalize_translation_preset(fill_saved_api_key(settings.presets, given));
  PresetTestResult result{.preset_id = preset.id, .label = preset.label};
  // A preset with no model after normalising returns here before any exchange, and ok is never set
  // to true.
  if (preset.model.empty()) {
    result.message = engine_message(EngineMessage::ModelRequired);
    return result;
  }
  // Whatever the model answers, an empty text included, the preset works; the text is dropped.
  Result<std::string> reply = send_chat_completion(
      preset_chat_params(preset, 0.0f, kSelectionSystemPrompt,
                         build_selection_prompt(language, kPresetTestText)),
      context.exchange);
  // The exchange's error text goes into both message and detail, and the command itself still
  // succeeds.
  if (!reply) {
    result.message = reply.error();
    result.detail = reply.error();
    return result;
  }
  result.ok = true;
  result.message = engine_message(EngineMessage::PresetTestPassed);
  return result;
}

}  // namespace

Result<PresetTestResult> test_translation_preset(
    const EngineContext& context, const TranslationPreset& preset,
    const std::optional<TargetLanguage>& target_language) {
  Result<AppSettings> settings = load_app_settings(context.settings());
  if (!settings) return std::move(settings).take_error();
  return test_one(context, *settings, preset, test_language(*settings, target_language));
}

Result<std::vector<PresetTestResult>> test_all_translation_presets(
    const EngineContext& context, std::span<const TranslationPreset> presets,
    const std::optional<TargetLanguage>& target_language) {
  // The settings and the language are resolved once for the whole run, so every preset is tested
  // against the same saved keys and language. Results keep the input order, and an empty span
  // gives an empty vector.
  Result<AppSettings> settings = load_app_settings(context.settings());
  if (!settings) return std::move(settings).take_error();
  const TargetLanguage language = test_language(*settings, target_language);
  std::vector<PresetTestResult> results;
  results.reserve(presets.size());
  for (const TranslationPreset& preset : presets) {
    results.push_back(test_one(context, *settings, preset, language));
  }
  return results;
}

}  // namespace tessary
