// Translating a batch of sentences ("openrouter_translate"): a PDF page or a group of EPUB
// paragraphs, each with a stable sentence id. Every sentence the shared sentence cache holds
// is answered from it (its keys name no preset or model, so one preset's work serves all);
// the rest go to the model in one request per attempt, the reply read leniently and repaired
// once; every translation is stored at once, and the sentences still missing move on to the
// next preset.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/result.h"
#include "engine/engine_context.h"
#include "records/arguments.h"
#include "records/replies.h"

namespace tessary {

struct SentenceBatchRequest {
  std::string preset_id;
  float temperature = 0;
  TargetLanguage target_language;  // its code, as received, is the language of the cache keys
  std::vector<TranslateSentence> sentences;  // the caller's order; duplicates allowed
  std::vector<std::string> force_fresh_ids;  // translated anew even when cached
  std::optional<std::string> request_id;     // for the fallback events
};

// Sentence id to its translation, as the call has gathered them.
using FoundTranslations = std::unordered_map<std::string, std::string>;

// The sentence with the translation found for its id, or none.
std::optional<SentenceTranslation> pick_cached_translation(const FoundTranslations& found,
                                                           const TranslateSentence& sentence);

// The translations in request order (duplicates repeated) with the fallback trace, or the
// text the call fails with. A blank translation is no translation: it is never stored, and
// its sentence is asked again.
Result<TranslationBatchResult> translate_sentence_batch(const EngineContext& context,
                                                        const SentenceBatchRequest& request);

}  // namespace tessary
