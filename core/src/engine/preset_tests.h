// Checking presets from the settings dialog ("test_translation_preset",
// "test_all_translation_presets"): one short test translation per preset. A failing service
// never fails the command; it becomes a result with `ok` false. Nothing is written, nothing
// falls back, nothing is cached.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "common/result.h"
#include "engine/engine_context.h"
#include "records/arguments.h"
#include "records/replies.h"
#include "records/settings.h"

namespace tessary {

// The outcome of one preset, as edited (possibly unsaved): it gets the key stored for its id
// when it brings none, and is normalised first. The command fails only when the settings
// cannot be read. Without a target language the settings' default language is used.
Result<PresetTestResult> test_translation_preset(
    const EngineContext& context, const TranslationPreset& preset,
    const std::optional<TargetLanguage>& target_language);

// One result per preset in the given order, each request awaited before the next; a failure
// does not stop the run.
Result<std::vector<PresetTestResult>> test_all_translation_presets(
    const EngineContext& context, std::span<const TranslationPreset> presets,
    const std::optional<TargetLanguage>& target_language);

}  // namespace tessary
