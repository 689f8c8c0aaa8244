/*
 * Translates a reader's selected text. The text is trimmed, the settings are loaded and the
 * ordered list of presets to try is collected. Then run_with_fallback sends one chat request per
 * preset until one succeeds. Every attempt sends the same prompt, and the trimmed reply is
 * returned with the fallback trace.
 */
#include "engine/selection_translation.h"

#include <string_view>
#include <utility>

#include "common/text.h"
#include "engine/engine_messages.h"
#include "engine/fallback.h"
#include "engine/prompts.h"
#include "providers/exchange.h"
#include "stores/settings_store.h"

namespace tessary {

Result<SelectionTranslationResult> translate_selection_text(
    const EngineContext& context, const SelectionTranslationRequest& request) {
  const std::string_view text = trim(request.text);
  // A selection of only whitespace fails here, before the settings are read or any request is
  // made.
  if (text.empty()) return engine_error(EngineMessage::SelectionTextEmpty);
  Result<AppSettings> settings = load_app_settings(context.settings());
  if (!settings) return std::move(settings).take_error();
  Result<std::vector<TranslationPreset>> attempts =
      collect_attempt_presets(*settings, request.preset_id);
  if (!attempts) return std::move(attempts).take_error();

  // Every attempt sends the same prompt; only the preset's account, model and level change.
  const std::string prompt = build_selection_prompt(request.target_language, text);
  auto done = run_with_fallback<std::string>(
      context.app.events, FallbackRequest{request.preset_id, std::nullopt}, *attempts,
      [&](const TranslationPreset& preset, size_t) -> Result<std::string> {
        Result<std::string> reply = send_chat_completion(
            preset_chat_params(preset, 0.0f, kSelectionSystemPrompt, prompt), context.exchange);
        if (!reply) return std::move(reply).take_error();
        // The reply is trimmed but never checked for emptiness, so an empty reply counts as a
        // success and stops the fallback.
        return trimmed(*reply);
      });
  if (!done) return std::move(done).take_error();
  return SelectionTranslationResult{std::move(done->value), std::move(done->trace)};
}

}  // namespace tessary
