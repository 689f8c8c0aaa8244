// The bodies of the ten asynchronous commands, the ones that talk to model services. Each
// runs on a worker thread of the command handler, after its arguments were decoded there; it
// may emit the fallback events through app.events. Its row is in command_table.cpp, which
// reads the argument kinds from these parameter types (std::optional: may be absent or null).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/app_handle.h"
#include "common/result.h"
#include "records/arguments.h"
#include "records/replies.h"
#include "records/settings.h"

namespace tessary {

Result<TranslationBatchResult> cmd_openrouter_translate(
    AppHandle& app, std::string preset_id, std::string model, float temperature,
    TargetLanguage target_language, std::vector<TranslateSentence> sentences,
    std::optional<std::vector<std::string>> force_fresh_ids,
    std::optional<std::string> request_id);
Result<PageTranslationResult> cmd_translate_page_text(
    AppHandle& app, std::string preset_id, std::string model, float temperature,
    TargetLanguage target_language, std::string doc_id, uint32_t page, std::string display_text,
    std::string previous_context, std::string next_context,
    std::optional<std::string> request_id);
Result<SelectionTranslationResult> cmd_translate_selection_text(AppHandle& app,
                                                                std::string preset_id,
                                                                std::string model,
                                                                TargetLanguage target_language,
                                                                std::string text);
Result<WordLookupCommandResult> cmd_openrouter_word_lookup(AppHandle& app,
                                                           std::string preset_id,
                                                           std::string model,
                                                           TargetLanguage target_language,
                                                           std::string word);
Result<PresetTestResult> cmd_test_translation_preset(
    AppHandle& app, TranslationPreset preset, std::optional<TargetLanguage> target_language);
Result<std::vector<PresetTestResult>> cmd_test_all_translation_presets(
    AppHandle& app, std::vector<TranslationPreset> presets,
    std::optional<TargetLanguage> target_language);
// The model's answer, sent as a JSON string.
Result<std::string> cmd_chat_with_context(AppHandle& app, std::string model,
                                          std::string context, std::string question);
Result<std::vector<std::string>> cmd_list_preset_models(AppHandle& app,
                                                        TranslationPreset preset);
Result<std::vector<std::string>> cmd_list_provider_models(AppHandle& app,
                                                          std::string provider_id);
Status cmd_test_openrouter_key(AppHandle& app);

}  // namespace tessary
