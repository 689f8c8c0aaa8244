// Translating one book page as a single block of text ("translate_page_text"), with the
// neighbouring pages as context for sentences that run across a page break. Each preset tried
// looks in the page cache first (its entries are bound to the preset's cache identity, the
// model and the language) and stores a fresh translation there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/result.h"
#include "engine/engine_context.h"
#include "records/arguments.h"
#include "records/replies.h"

namespace tessary {

struct PageTranslationRequest {
  std::string preset_id;
  float temperature = 0;
  TargetLanguage target_language;
  std::string doc_id;
  uint32_t page = 0;
  std::string display_text;
  std::string previous_context;
  std::string next_context;
  std::optional<std::string> request_id;  // for the fallback events
};

// The page's translation, from the cache or fresh, with the fallback trace; or the text the
// call fails with ("Page text is empty." before anything is read).
Result<PageTranslationResult> translate_page_text(const EngineContext& context,
                                                  const PageTranslationRequest& request);

}  // namespace tessary
