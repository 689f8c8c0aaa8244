// The translation engine's own messages, kept once. Each "{}" is filled in order by
// engine_message. The interface and the fallback rule match these texts as substrings.
#pragma once

#include "common/text.h"

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tessary {

enum class EngineMessage : unsigned char {
  NoAttempts,
  NoPresetConfigured,
  ReplyUnreadable,          // reader's message, content preview
  TranslationJsonUnreadable,
  IncompleteTranslations,   // label
  SharedCacheNotUpdated,
  SentenceResultsNotSaved,
  PageTextEmpty,
  EmptyTranslation,         // label
  PageNotSaved,
  SelectionTextEmpty,
  WordLookupJsonUnreadable,  // reader's message, content preview
  ModelRequired,
  PresetTestPassed,
  Count,
};

struct EngineMessageText {
  EngineMessage code;
  std::string_view text;
};

inline constexpr EngineMessageText kEngineMessages[] = {
    // An attempt list is never empty (it starts with the requested preset); said rather than
    // assumed should a caller ever pass one.
    {EngineMessage::NoAttempts, "No preset to try."},
    {EngineMessage::NoPresetConfigured, "No preset configured."},
    {EngineMessage::ReplyUnreadable, "{} (content: {})"},
    {EngineMessage::TranslationJsonUnreadable, "Failed to parse translation JSON: {}"},
    {EngineMessage::IncompleteTranslations, "{} returned incomplete translations."},
    {EngineMessage::SharedCacheNotUpdated,
     "tessary could not update its shared translation cache: {}"},
    {EngineMessage::SentenceResultsNotSaved,
     "Translation succeeded, but tessary could not save these results locally: {}"},
    {EngineMessage::PageTextEmpty, "Page text is empty."},
    {EngineMessage::EmptyTranslation, "{} returned an empty translation."},
    {EngineMessage::PageNotSaved,
     "Translation succeeded, but tessary could not save this page locally: {}"},
    {EngineMessage::SelectionTextEmpty, "Selection text is empty."},
    {EngineMessage::WordLookupJsonUnreadable, "Failed to parse word lookup JSON: {} (content: {})"},
    {EngineMessage::ModelRequired, "Model is required."},
    {EngineMessage::PresetTestPassed, "Short translation test passed."},
};
static_assert(std::size(kEngineMessages) == static_cast<size_t>(EngineMessage::Count));

// fill_placeholders (common/text.h) fills these texts and the prompt templates.

std::string engine_message(EngineMessage code, std::initializer_list<std::string_view> args = {});

inline Error engine_error(EngineMessage code, std::initializer_list<std::string_view> args = {}) {
  return Error{engine_message(code, args)};
}

}  // namespace tessary
