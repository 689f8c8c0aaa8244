// The error phrases that decide whether a failed request may move on to another preset. The
// list lives in shared-data/error_phrases.json, which the interface reads for its error kinds
// too; the build turns it into the table behind these functions.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tessary {

// A phrase matches a lower-cased text that contains `text` and, when `also` is set, `also`.
struct ErrorPhrase {
  std::string_view text;
  std::string_view also;
  bool core_only;  // tested by the core's fallback rule, not by the interface
};

struct ErrorPhraseGroup {
  std::string_view kind;  // the interface's error kind
  bool blocks_fallback;   // a hit here keeps the request from moving on, whatever else matches
  std::span<const ErrorPhrase> phrases;
};

// In the interface's order of testing.
std::span<const ErrorPhraseGroup> error_phrase_groups();

bool phrase_matches(const ErrorPhrase& phrase, std::string_view lowered_text);

// Full Unicode lower-casing in the root locale (one character may become several).
std::string lowercase_unicode(std::string_view text);

}  // namespace tessary
