/*
 * Looks up one word through the chat model. The settings give the presets to try and one fixed
 * prompt is built. Each attempt sends that prompt with the preset's parameters and reads the reply
 * as a dictionary entry. The first preset whose reply both arrives and reads as an entry wins. A
 * parse failure is returned as the attempt's error, so run_with_fallback treats it like a failed
 * request.
 */
#include "engine/word_lookup.h"

#include <utility>

#include "engine/engine_messages.h"
#include "engine/fallback.h"
#include "engine/prompts.h"
#include "engine/reply_parsing.h"
#include "providers/exchange.h"
#include "records/model_replies.h"
#include "stores/settings_store.h"

namespace tessary {
namespace {

Result<WordLookupResult> read_word_lookup_reply(std::string_view reply) {
  // Only the JSON object cut from the reply is parsed, and the same cut text goes into the error
  // preview, so the message shows what the reader was given rather than the raw reply.
  const std::string object = extract_json_object(reply);
  Result<WordLookupResult> entry = deserialize_word_lookup_result(object);
  if (!entry) {
    return engine_error(EngineMessage::WordLookupJsonUnreadable,
                        {entry.error(), preview_reply(object)});
  }
  return entry;
}

}  // namespace

Result<WordLookupCommandResult> openrouter_word_lookup(const EngineContext& context,
                                                       const WordLookupRequest& request) {
  Result<AppSettings> settings = load_app_settings(context.settings());
  if (!settings) return std::move(settings).take_error();
  Result<std::vector<TranslationPreset>> attempts =
      collect_attempt_presets(*settings, request.preset_id);
  if (!attempts) return std::move(attempts).take_error();

  const std::string prompt = build_word_lookup_prompt(request.word, request.target_language);
  // An unreadable reply and a failed request are one case: the next preset is tried when the
  // whole text, preview included, allows it.
  auto done = run_with_fallback<WordLookupResult>(
      context.app.events, FallbackRequest{request.preset_id, std::nullopt}, *attempts,
      [&](const TranslationPreset& preset, size_t) -> Result<WordLookupResult> {
        Result<std::string> reply = send_chat_completion(
            preset_chat_params(preset, 0.0f, kWordLookupSystemPrompt, prompt), context.exchange);
        if (!reply) return std::move(reply).take_error();
        return read_word_lookup_reply(*reply);
      });
  if (!done) return std::move(done).take_error();
  // The entry's two fields are moved out into the command result; the trace says which presets
  // were tried and which one answered.
  return WordLookupCommandResult{std::move(done->value.phonetic),
                                 std::move(done->value.definitions), std::move(done->trace)};
}

}  // namespace tessary
