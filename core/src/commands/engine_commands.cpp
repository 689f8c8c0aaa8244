// Each body hands its decoded arguments to the engine. The translating commands read a
// `model` argument and do not use it: every attempt sends its own preset's model.
#include "commands/engine_commands.h"

#include <utility>

#include "engine/chat.h"
#include "engine/engine_context.h"
#include "engine/model_lists.h"
#include "engine/page_translation.h"
#include "engine/preset_tests.h"
#include "engine/selection_translation.h"
#include "engine/sentence_batch.h"
#include "engine/word_lookup.h"

namespace tessary {

// Builds one SentenceBatchRequest from the decoded arguments and returns the engine's result
// unchanged. The request carries the preset id and temperature but no model name.
Result<TranslationBatchResult> cmd_openrouter_translate(
    AppHandle& app, std::string preset_id, std::string /*model: each preset sends its own*/,
    float temperature, TargetLanguage target_language, std::vector<TranslateSentence> sentences,
    std::optional<std::vector<std::string>> force_fresh_ids,
    std::optional<std::string> request_id) {
  // force_fresh_ids, when absent or null, becomes an empty list, so the engine cannot tell an
  // omitted list from [].
  return translate_sentence_batch(
      EngineContext{app},
      SentenceBatchRequest{.preset_id = std::move(preset_id),
                           .temperature = temperature,
                           .target_language = std::move(target_language),
                           .sentences = std::move(sentences),
                           .force_fresh_ids = std::move(force_fresh_ids).value_or(
                               std::vector<std::string>{}),
                           .request_id = std::move(request_id)});
}

// previous_context and next_context are plain strings, not optionals, so a call must always supply
// both; a page with no neighbour needs an empty string.
Result<PageTranslationResult> cmd_translate_page_text(
    AppHandle& app, std::string preset_id, std::string /*model: each preset sends its own*/,
    float temperature, TargetLanguage target_language, std::string doc_id, uint32_t page,
    std::string display_text, std::string previous_context, std::string next_context,
    std::optional<std::string> request_id) {
  return translate_page_text(
      EngineContext{app},
      PageTranslationRequest{.preset_id = std::move(preset_id),
                             .temperature = temperature,
                             .target_language = std::move(target_language),
                             .doc_id = std::move(doc_id),
                             .page = page,
                             .display_text = std::move(display_text),
                             .previous_context = std::move(previous_context),
                             .next_context = std::move(next_context),
                             .request_id = std::move(request_id)});
}

// Unlike the batch and page commands, selection translation and word look-up take no temperature
// and no request id. Their requests hold only the preset, the language and the text or word.
Result<SelectionTranslationResult> cmd_translate_selection_text(
    AppHandle& app, std::string preset_id, std::string /*model: each preset sends its own*/,
    TargetLanguage target_language, std::string text) {
  return translate_selection_text(
      EngineContext{app}, SelectionTranslationRequest{.preset_id = std::move(preset_id),
                                                      .target_language = std::move(target_language),
                                                      .text = std::move(text)});
}

Result<WordLookupCommandResult> cmd_openrouter_word_lookup(
    AppHandle& app, std::string preset_id, std::string /*model: each preset sends its own*/,
    TargetLanguage target_language, std::string word) {
  return openrouter_word_lookup(
      EngineContext{app}, WordLookupRequest{.preset_id = std::move(preset_id),
                                            .target_language = std::move(target_language),
                                            .word = std::move(word)});
}

// The preset arrives whole in the arguments rather than as an id. target_language stays optional
// all the way into the engine.
Result<PresetTestResult> cmd_test_translation_preset(
    AppHandle& app, TranslationPreset preset, std::optional<TargetLanguage> target_language) {
  return test_translation_preset(EngineContext{app}, preset, target_language);
}

// The list of presets is passed as given; the vector of results is the engine's and is returned
// untouched.
Result<std::vector<PresetTestResult>> cmd_test_all_translation_presets(
    AppHandle& app, std::vector<TranslationPreset> presets,
    std::optional<TargetLanguage> target_language) {
  return test_all_translation_presets(EngineContext{app}, presets, target_language);
}

// The one engine command that passes the model it receives through to the engine instead of
// ignoring it.
Result<std::string> cmd_chat_with_context(AppHandle& app, std::string model, std::string context,
                                          std::string question) {
  return chat_with_context(EngineContext{app}, model, context, question);
}

// The model lists and the key test get a SettingsStoreContext built from the handle's config
// directory, files and secrets, not an EngineContext. The preset is moved in, while the provider
// id is passed as it is.
Result<std::vector<std::string>> cmd_list_preset_models(AppHandle& app, TranslationPreset preset) {
  return list_preset_models(SettingsStoreContext{app.config_dir, app.files, app.secrets},
                            std::move(preset));
}

Result<std::vector<std::string>> cmd_list_provider_models(AppHandle& app, std::string provider_id) {
  return list_provider_models(SettingsStoreContext{app.config_dir, app.files, app.secrets},
                              provider_id);
}

// Returns only a Status, so a success has no value to send; a failure carries its error.
Status cmd_test_openrouter_key(AppHandle& app) {
  return test_openrouter_key(SettingsStoreContext{app.config_dir, app.files, app.secrets});
}

}  // namespace tessary
