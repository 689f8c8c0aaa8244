/*
 * Chooses a translation preset from the saved settings and sends one chat question about a passage
 * through that preset's account. find_preset reloads the settings on every call and selects by id,
 * or by the active preset id when no id is given. chat_with_context always asks for the active
 * preset. It then builds the request from the panel's model, the fixed chat temperature and the
 * chat prompts.
 */
#include "engine/chat.h"

#include <utility>

#include "common/text.h"
#include "engine/engine_messages.h"
#include "engine/prompts.h"
#include "providers/exchange.h"
#include "providers/provider_rules.h"
#include "stores/settings_errors.h"
#include "stores/settings_store.h"

namespace tessary {
namespace {

const TranslationPreset* preset_with_id(const AppSettings& settings, std::string_view id) {
  for (const TranslationPreset& preset : settings.presets) {
    if (preset.id == id) return &preset;
  }
  return nullptr;
}

}  // namespace

Result<TranslationPreset> find_preset(const EngineContext& context,
                                      std::optional<std::string_view> preset_id) {
  Result<AppSettings> settings = load_app_settings(context.settings());
  if (!settings) return std::move(settings).take_error();
  // An id that trims to nothing counts as no id, so an all-space id selects the active preset
  // instead of failing as unknown.
  const std::string_view wanted = preset_id ? trim(*preset_id) : std::string_view();
  if (!wanted.empty()) {
    if (const TranslationPreset* preset = preset_with_id(*settings, wanted)) return *preset;
    return settings_error(SettingsError::UnknownPreset, wanted);
  }
  if (settings->presets.empty()) return engine_error(EngineMessage::NoPresetConfigured);
  if (const TranslationPreset* preset = preset_with_id(*settings, settings->active_preset_id)) {
    return *preset;
  }
  // Reached when presets exist but none carries the stored active id. The error names that stored
  // id.
  return settings_error(SettingsError::UnknownPreset, settings->active_preset_id);
}

Result<std::string> chat_with_context(const EngineContext& context, std::string_view model,
                                      std::string_view passage, std::string_view question) {
  Result<TranslationPreset> preset = find_preset(context, std::nullopt);
  if (!preset) return std::move(preset).take_error();
  // Only the preset's account is used: the panel chooses the model, and a chat carries no
  // reasoning level whatever the preset says.
  const ChatCompletionParams params{
      .provider = provider_config_for_preset(*preset),
      .model = std::string(model),
      .temperature = kChatTemperature,
      .reasoning_level = std::nullopt,
      .system_prompt = std::string(kChatSystemPrompt),
      .user_prompt = build_chat_prompt(passage, question),
  };
  return send_chat_completion(params, context.exchange);
}

}  // namespace tessary
