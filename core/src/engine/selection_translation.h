// Translating the text a reader selected ("translate_selection_text"): the bare translation,
// with the same preset fallback as pages and batches but no cache and, having no request id,
// no events.
#pragma once

#include <string>

#include "common/result.h"
#include "engine/engine_context.h"
#include "records/arguments.h"
#include "records/replies.h"

namespace tessary {

struct SelectionTranslationRequest {
  std::string preset_id;
  TargetLanguage target_language;
  std::string text;
};

// The model's reply trimmed (an empty one is an empty translation, not a failure) with the
// fallback trace; "Selection text is empty." before anything is read.
Result<SelectionTranslationResult> translate_selection_text(
    const EngineContext& context, const SelectionTranslationRequest& request);

}  // namespace tessary
