/*
 * Each library record is bound here to the generic JSON reader and writers. `read_text` parses a
 * whole text into a record, `write_pretty` and `write_compact` render one, `read_object_value` and
 * `read_array_value` read a value that is already parsed, and `identify_field` gives a key's
 * position in the record's field table. The key names, which keys are optional and the field order
 * all come from the `RecordTraits` tables in library.h, so renaming a key there changes every
 * function here. The two progress writers append a single member to a buffer the caller owns.
 */
#include "records/library.h"

#include "json/writer.h"
#include "records/field_lookup.h"

namespace tessary {

std::string serialize_recent_book_pretty(const RecentBook& book) { return json::write_pretty(book); }
std::string serialize_recent_book(const RecentBook& book) { return json::write_compact(book); }
// Reads the snake_case keys of the `RecentBook` table, so a camelCase key such as "filePath" does
// not fill `file_path`.
Result<RecentBook> deserialize_recent_book(std::string_view text) {
  return json::read_text<RecentBook>(text);
}
// Positions follow the `RecentBook` table order: "id" gives 0, "author" gives 5, "last_opened_at"
// gives 10, and "filePath" gives none.
std::optional<size_t> identify_recent_book_field(std::string_view key) {
  return records_detail::identify_field<RecentBook>(key);
}

Result<RecentBooksData> deserialize_recent_books_data(std::string_view text) {
  return json::read_text<RecentBooksData>(text);
}
std::string serialize_recent_books_data_pretty(const RecentBooksData& data) {
  return json::write_pretty(data);
}

std::string serialize_cached_book_metadata_pretty(const CachedBookMetadata& metadata) {
  return json::write_pretty(metadata);
}
Result<CachedBookMetadata> deserialize_cached_book_metadata(std::string_view text) {
  return json::read_text<CachedBookMetadata>(text);
}

Result<CachedBookMetadataData> deserialize_cached_book_metadata_data(std::string_view text) {
  return json::read_text<CachedBookMetadataData>(text);
}
std::string serialize_cached_book_metadata_data_pretty(const CachedBookMetadataData& data) {
  return json::write_pretty(data);
}

std::string serialize_vocabulary_entry_pretty(const VocabularyEntry& entry) {
  return json::write_pretty(entry);
}
std::string serialize_vocabulary_entry(const VocabularyEntry& entry) {
  return json::write_compact(entry);
}
Result<VocabularyEntry> deserialize_vocabulary_entry(std::string_view text) {
  return json::read_text<VocabularyEntry>(text);
}

Result<VocabularyData> deserialize_vocabulary_data(std::string_view text) {
  return json::read_text<VocabularyData>(text);
}
std::string serialize_vocabulary_data_pretty(const VocabularyData& data) {
  return json::write_pretty(data);
}

std::string serialize_word_definition_result_pretty(const WordDefinitionResult& definition) {
  return json::write_pretty(definition);
}
std::string serialize_word_definition_result(const WordDefinitionResult& definition) {
  return json::write_compact(definition);
}
Result<WordDefinitionResult> deserialize_word_definition_result(std::string_view text) {
  return json::read_text<WordDefinitionResult>(text);
}
// Reads the elements of a definitions array when they are already parsed, so the `pos` and
// `meanings` keys of the table apply here just as they do for text.
Result<WordDefinitionResult> word_definition_result_from_object(const json::Value& value) {
  return json::read_object_value<WordDefinitionResult>(value);
}
Result<WordDefinitionResult> word_definition_result_from_array(const json::Value& value) {
  return json::read_array_value<WordDefinitionResult>(value);
}

// Writes no braces and no comma; the caller places the separators around the member. `append_f32`
// keeps the number at the 32-bit width `progress` is declared with.
void write_progress_field(std::string& out, float progress) {
  json::append_quoted(out, "progress");
  out.push_back(':');
  json::append_f32(out, progress);
}

// Puts a space after the colon to match pretty output, but writes no indentation or newline, so
// those are left to the caller.
void write_progress_field_pretty(std::string& out, float progress) {
  json::append_quoted(out, "progress");
  out.append(": ");
  json::append_f32(out, progress);
}

}  // namespace tessary
