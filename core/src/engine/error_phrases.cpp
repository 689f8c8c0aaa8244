/*
 * Exposes the generated phrase table, tests one phrase against text, and lower-cases text with ICU
 * in the root locale. phrase_matches searches bytes exactly, so callers lower-case with
 * lowercase_unicode first, as the phrases are written in lower case.
 */
#include "engine/error_phrases.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace tessary {
namespace {
#include "engine/error_phrases.inc"
}  // namespace

std::span<const ErrorPhraseGroup> error_phrase_groups() { return kGeneratedErrorPhraseGroups; }

bool phrase_matches(const ErrorPhrase& phrase, std::string_view lowered_text) {
  if (lowered_text.find(phrase.text) == std::string_view::npos) return false;
  return phrase.also.empty() || lowered_text.find(phrase.also) != std::string_view::npos;
}

std::string lowercase_unicode(std::string_view text) {
  icu::UnicodeString wide = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  wide.toLower(icu::Locale::getRoot());
  std::string out;
  wide.toUTF8String(out);
  return out;
}

}  // namespace tessary
