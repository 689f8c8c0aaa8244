/*
 * Turns a preset into the parameters of one completion request: the preset's account and model,
 * the reasoning level its kind carries, the caller's temperature, and the given prompts. The user
 * prompt is moved in.
 */
#include "engine/engine_context.h"

#include <utility>

#include "providers/provider_rules.h"

namespace tessary {

ChatCompletionParams preset_chat_params(const TranslationPreset& preset, float temperature,
                                        std::string_view system_prompt,
                                        std::string user_prompt) {
  return ChatCompletionParams{
      .provider = provider_config_for_preset(preset),
      .model = preset.model,
      .temperature = temperature,
      .reasoning_level = preset_request_level(preset),
      .system_prompt = std::string(system_prompt),
      .user_prompt = std::move(user_prompt),
  };
}

}  // namespace tessary
