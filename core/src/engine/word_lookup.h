// A small dictionary entry for one word ("openrouter_word_lookup"): its pronunciation and its
// meanings by part of speech, in the reader's language. Same preset fallback as selections,
// no cache, no events; the reply's JSON object is cut out of any prose or fence around it.
#pragma once

#include <string>

#include "common/result.h"
#include "engine/engine_context.h"
#include "records/arguments.h"
#include "records/replies.h"

namespace tessary {

struct WordLookupRequest {
  std::string preset_id;
  TargetLanguage target_language;
  std::string word;  // sent exactly as received
};

// The entry with the fallback trace; a reply that does not read as one fails the attempt with
// "Failed to parse word lookup JSON: {} (content: {})", without a repair request.
Result<WordLookupCommandResult> openrouter_word_lookup(const EngineContext& context,
                                                       const WordLookupRequest& request);

}  // namespace tessary
