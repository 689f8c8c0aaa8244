// A question about a passage of the open book ("chat_with_context"): one exchange with the
// active preset's account and the model the chat panel names. No history, no fallback, no
// cache, no events.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "engine/engine_context.h"
#include "records/settings.h"

namespace tessary {

// The chat's temperature; no reasoning level is ever sent with it.
inline constexpr float kChatTemperature = 0.3f;

// The preset of that id (trimmed, then compared exactly), or, with no id or a blank one, the
// active preset. "Unknown preset: {}" when none has the id, "No preset configured." when
// there are no presets and no id is given, or the settings' own failure.
Result<TranslationPreset> find_preset(const EngineContext& context,
                                      std::optional<std::string_view> preset_id);

// The model's answer exactly as it came (neither trimmed nor checked for emptiness), or the
// exchange's failure. `model` is sent as given.
Result<std::string> chat_with_context(const EngineContext& context, std::string_view model,
                                      std::string_view passage, std::string_view question);

}  // namespace tessary
