// The saved words ("vocabulary.json") and their Markdown export. A word's identity is its
// full Unicode lowercase form (ICU, root locale: one letter may become several, and a capital
// sigma at the end of a word becomes the final form); nothing is trimmed or normalised.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "json/timestamp.h"
#include "platform/clock.h"
#include "platform/data_file.h"
#include "records/library.h"

namespace tessary {

inline constexpr std::string_view kVocabularyFile = "vocabulary.json";

// The Unicode default full lowercase mapping of UTF-8 text, with the final-sigma condition.
std::string full_lowercase(std::string_view text);

[[nodiscard]] Result<std::vector<VocabularyEntry>> load_vocabulary(const DataFileContext& context);
Status save_vocabulary(const DataFileContext& context, const std::vector<VocabularyEntry>& entries);

// Removes every entry whose word has this lowercase form; the others keep their order.
void drop_vocabulary_word(std::vector<VocabularyEntry>& entries, std::string_view lowercase_word);

// The document for a word list, beginning "# My Vocabulary".
std::string vocabulary_markdown(const std::vector<VocabularyEntry>& entries);
// "%Y-%m-%d %H:%M" in UTC; the seconds are cut off, never rounded.
std::string format_added_time(Timestamp instant);

// The commands.
[[nodiscard]] Result<std::vector<VocabularyEntry>> get_vocabulary(const DataFileContext& context);
[[nodiscard]] Result<bool> is_word_in_vocabulary(const DataFileContext& context,
                                                 std::string_view word);
// A word already saved in any letter case changes nothing, and that is a success.
Status add_vocabulary_word(const DataFileContext& context, const Clock& clock, std::string word,
                           std::optional<std::string> phonetic,
                           std::vector<WordDefinitionResult> definitions);
Status remove_vocabulary_word(const DataFileContext& context, std::string_view word);
[[nodiscard]] Result<std::string> export_vocabulary_markdown(const DataFileContext& context);

}  // namespace tessary
