// The library and the word list: recent books, remembered titles, saved words and the senses
// of a word. `RecentBook` and `VocabularyEntry` use snake_case keys, unlike the camelCase keys
// of the commands that fill them; the two are never mixed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "common/result.h"
#include "json/record.h"
#include "json/timestamp.h"
#include "json/value.h"

namespace tessary {

struct RecentBook {
  std::string id;  // the document id
  std::string file_path;
  std::string file_name;
  std::string file_type;
  std::string title;
  std::optional<std::string> author;
  std::optional<std::string> cover_image;  // opaque text from the interface
  uint32_t total_pages = 0;                // 0 when not known
  uint32_t last_page = 0;                  // counted from 1; brought into range by the store
  float progress = 0;                      // percent, written in 32-bit width
  Timestamp last_opened_at;

  friend bool operator==(const RecentBook&, const RecentBook&) = default;
};

struct RecentBooksData {
  std::vector<RecentBook> books;  // newest first

  friend bool operator==(const RecentBooksData&, const RecentBooksData&) = default;
};

struct CachedBookMetadata {
  std::string title;

  friend bool operator==(const CachedBookMetadata&, const CachedBookMetadata&) = default;
};

struct CachedBookMetadataData {
  json::StringMap<CachedBookMetadata> books;  // document id to its remembered title

  friend bool operator==(const CachedBookMetadataData&, const CachedBookMetadataData&) = default;
};

// One sense of a word: a part of speech (possibly empty) with its meanings as one text.
struct WordDefinitionResult {
  std::string pos;
  std::string meanings;

  friend bool operator==(const WordDefinitionResult&, const WordDefinitionResult&) = default;
};

struct VocabularyEntry {
  std::string word;  // as first saved: not trimmed, case kept
  std::optional<std::string> phonetic;
  std::vector<WordDefinitionResult> definitions;
  Timestamp added_at;

  friend bool operator==(const VocabularyEntry&, const VocabularyEntry&) = default;
};

struct VocabularyData {
  std::vector<VocabularyEntry> entries;  // in the order they were added

  friend bool operator==(const VocabularyData&, const VocabularyData&) = default;
};

std::string serialize_recent_book_pretty(const RecentBook& book);
std::string serialize_recent_book(const RecentBook& book);
[[nodiscard]] Result<RecentBook> deserialize_recent_book(std::string_view text);
std::optional<size_t> identify_recent_book_field(std::string_view key);

// "recent_books.json".
[[nodiscard]] Result<RecentBooksData> deserialize_recent_books_data(std::string_view text);
std::string serialize_recent_books_data_pretty(const RecentBooksData& data);

std::string serialize_cached_book_metadata_pretty(const CachedBookMetadata& metadata);
[[nodiscard]] Result<CachedBookMetadata> deserialize_cached_book_metadata(std::string_view text);

// "cached_book_metadata.json".
[[nodiscard]] Result<CachedBookMetadataData> deserialize_cached_book_metadata_data(std::string_view text);
std::string serialize_cached_book_metadata_data_pretty(const CachedBookMetadataData& data);

std::string serialize_vocabulary_entry_pretty(const VocabularyEntry& entry);
std::string serialize_vocabulary_entry(const VocabularyEntry& entry);
[[nodiscard]] Result<VocabularyEntry> deserialize_vocabulary_entry(std::string_view text);

// "vocabulary.json".
[[nodiscard]] Result<VocabularyData> deserialize_vocabulary_data(std::string_view text);
std::string serialize_vocabulary_data_pretty(const VocabularyData& data);

std::string serialize_word_definition_result_pretty(const WordDefinitionResult& definition);
std::string serialize_word_definition_result(const WordDefinitionResult& definition);
[[nodiscard]] Result<WordDefinitionResult> deserialize_word_definition_result(std::string_view text);
// Elements of the `definitions` argument, by their JSON form.
[[nodiscard]] Result<WordDefinitionResult> word_definition_result_from_object(const json::Value& value);
[[nodiscard]] Result<WordDefinitionResult> word_definition_result_from_array(const json::Value& value);

// Appends the one member `"progress":` and the 32-bit number (`"progress": ` when pretty).
void write_progress_field(std::string& out, float progress);
void write_progress_field_pretty(std::string& out, float progress);

}  // namespace tessary

namespace tessary::json {

template <>
struct RecordTraits<RecentBook> {
  using T = RecentBook;
  static constexpr std::string_view kName = "RecentBook";
  static constexpr auto kFields = std::tuple{
      field("id", &T::id),
      field("file_path", &T::file_path),
      field("file_name", &T::file_name),
      field("file_type", &T::file_type),
      field("title", &T::title),
      field("author", &T::author, Presence::Optional),
      field("cover_image", &T::cover_image, Presence::Optional),
      field("total_pages", &T::total_pages),
      field("last_page", &T::last_page),
      field("progress", &T::progress),
      field("last_opened_at", &T::last_opened_at),
  };
};

template <>
struct RecordTraits<RecentBooksData> {
  static constexpr std::string_view kName = "RecentBooksData";
  static constexpr auto kFields = std::tuple{field("books", &RecentBooksData::books)};
};

template <>
struct RecordTraits<CachedBookMetadata> {
  static constexpr std::string_view kName = "CachedBookMetadata";
  static constexpr auto kFields = std::tuple{field("title", &CachedBookMetadata::title)};
};

template <>
struct RecordTraits<CachedBookMetadataData> {
  static constexpr std::string_view kName = "CachedBookMetadataData";
  static constexpr auto kFields = std::tuple{field("books", &CachedBookMetadataData::books)};
};

template <>
struct RecordTraits<WordDefinitionResult> {
  using T = WordDefinitionResult;
  static constexpr std::string_view kName = "WordDefinitionResult";
  static constexpr auto kFields = std::tuple{
      field("pos", &T::pos),
      field("meanings", &T::meanings),
  };
};

template <>
struct RecordTraits<VocabularyEntry> {
  using T = VocabularyEntry;
  static constexpr std::string_view kName = "VocabularyEntry";
  static constexpr auto kFields = std::tuple{
      field("word", &T::word),
      field("phonetic", &T::phonetic, Presence::Optional),
      field("definitions", &T::definitions),
      field("added_at", &T::added_at),
  };
};

template <>
struct RecordTraits<VocabularyData> {
  static constexpr std::string_view kName = "VocabularyData";
  static constexpr auto kFields = std::tuple{field("entries", &VocabularyData::entries)};
};

}  // namespace tessary::json
