/*
 * Keeps the saved-word list in a data file and exports it as Markdown. Words are compared by their
 * full lowercase form, computed again for each stored entry at every lookup, so stored words keep
 * the case they were added with. Adding and removing go through update_data_file as one
 * load-change-save round. Reads go through load_vocabulary, which yields an empty list when the
 * file is absent.
 */
#include "stores/vocabulary_store.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <utility>


namespace tessary {
namespace {

// The content used when the vocabulary file does not exist yet.
VocabularyData no_entries() { return VocabularyData{}; }

// Pads with leading zeros to at least `width` digits and never truncates: 7 at width 2 gives "07",
// and 12345 at width 4 gives "12345".
void append_padded(std::string& out, int64_t value, int width) {
  std::string digits = std::to_string(value);
  if (digits.size() < static_cast<size_t>(width)) out.append(width - digits.size(), '0');
  out += digits;
}

// Compares the stored word's lowercase form with a caller's already-lowercased word, so both sides
// go through full_lowercase.
bool has_word(const std::vector<VocabularyEntry>& entries, const std::string& lowercase_word) {
  return std::any_of(entries.begin(), entries.end(), [&](const VocabularyEntry& entry) {
    return full_lowercase(entry.word) == lowercase_word;
  });
}

}  // namespace

// The text is converted to UTF-16 for ICU and back to UTF-8 after the mapping.
std::string full_lowercase(std::string_view text) {
  // ICU's toLower applies the full mappings of SpecialCasing.txt and the final-sigma context;
  // the root locale keeps the Turkish and Lithuanian tailorings out.
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  unicode.toLower(icu::Locale::getRoot());
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

Result<std::vector<VocabularyEntry>> load_vocabulary(const DataFileContext& context) {
  // A missing file yields no_entries(), so the result is an empty list rather than an error.
  auto data = load_data_file(context, kVocabularyFile, deserialize_vocabulary_data, no_entries);
  if (!data) return std::move(data).take_error();
  // The entries are moved out of the loaded data, which is discarded.
  return std::move(data->entries);
}

Status save_vocabulary(const DataFileContext& context, const std::vector<VocabularyEntry>& entries) {
  return save_data_file(context, kVocabularyFile, VocabularyData{entries},
                        serialize_vocabulary_data_pretty);
}

void drop_vocabulary_word(std::vector<VocabularyEntry>& entries, std::string_view lowercase_word) {
  // The word is lowercased again for every entry; the argument must already be lowercase to match.
  std::erase_if(entries, [&](const VocabularyEntry& entry) {
    return full_lowercase(entry.word) == lowercase_word;
  });
}

std::string format_added_time(Timestamp instant) {
  const CivilTime civil = to_civil(instant);
  std::string out;
  // Four digits at least, a sign for years outside 0..9999, as strftime-like "%Y" writes.
  if (civil.year < 0) {
    out.push_back('-');
    append_padded(out, -civil.year, 4);
  } else {
    if (civil.year > 9999) out.push_back('+');
    append_padded(out, civil.year, 4);
  }
  out.push_back('-');
  append_padded(out, civil.month, 2);
  out.push_back('-');
  append_padded(out, civil.day, 2);
  out.push_back(' ');
  append_padded(out, civil.hour, 2);
  out.push_back(':');
  append_padded(out, civil.minute, 2);
  return out;
}

std::string vocabulary_markdown(const std::vector<VocabularyEntry>& entries) {
  // Values go in as they are: the export escapes no Markdown characters.
  std::string out = "# My Vocabulary\n\n";
  // The count is the number of entries in the list, duplicates included.
  out += "Total words: " + std::to_string(entries.size()) + "\n\n";
  out += "---\n\n";
  for (const VocabularyEntry& entry : entries) {
    out += "## " + entry.word + "\n\n";
    if (entry.phonetic) out += "**Pronunciation:** " + *entry.phonetic + "\n\n";
    for (const WordDefinitionResult& sense : entry.definitions) {
      // A sense without a part of speech is written as a bare bullet, with no bold label.
      if (sense.pos.empty()) {
        out += "- " + sense.meanings + "\n";
      } else {
        out += "- **" + sense.pos + "** " + sense.meanings + "\n";
      }
    }
    out += "\n*Added: " + format_added_time(entry.added_at) + "*\n\n";
    out += "---\n\n";
  }
  return out;
}

Result<std::vector<VocabularyEntry>> get_vocabulary(const DataFileContext& context) {
  return load_vocabulary(context);
}

Result<bool> is_word_in_vocabulary(const DataFileContext& context, std::string_view word) {
  auto entries = load_vocabulary(context);
  if (!entries) return std::move(entries).take_error();
  // The query word is lowercased once and then compared with the lowercase form of each entry.
  return has_word(*entries, full_lowercase(word));
}

Status add_vocabulary_word(const DataFileContext& context, const Clock& clock, std::string word,
                           std::optional<std::string> phonetic,
                           std::vector<WordDefinitionResult> definitions) {
  // Lowercased outside the update callback, so the mapping is not redone on each comparison.
  const std::string lowercase_word = full_lowercase(word);
  return update_data_file(context, kVocabularyFile, deserialize_vocabulary_data, no_entries,
                          serialize_vocabulary_data_pretty, [&](VocabularyData& data) {
                            // The entry saved first keeps its pronunciation, senses and time;
                            // nothing is written.
                            if (has_word(data.entries, lowercase_word)) return false;
                            // The entry keeps the word as typed, not its lowercase form, and the
                            // time is read only when the word is new.
                            data.entries.push_back(VocabularyEntry{
                                .word = std::move(word),
                                .phonetic = std::move(phonetic),
                                .definitions = std::move(definitions),
                                .added_at = clock.now(),
                            });
                            return true;
                          });
}

Status remove_vocabulary_word(const DataFileContext& context, std::string_view word) {
  // Every entry with this lowercase form is removed, so stored duplicates that differ in case all
  // go.
  const std::string lowercase_word = full_lowercase(word);
  // Saved also when nothing matched (the file is then created with an empty list).
  return update_data_file(
      context, kVocabularyFile, deserialize_vocabulary_data, no_entries,
      serialize_vocabulary_data_pretty,
      [&](VocabularyData& data) { drop_vocabulary_word(data.entries, lowercase_word); });
}

// The Markdown text is returned to the caller and no file is written.
Result<std::string> export_vocabulary_markdown(const DataFileContext& context) {
  auto entries = load_vocabulary(context);
  if (!entries) return std::move(entries).take_error();
  return vocabulary_markdown(*entries);
}

}  // namespace tessary
