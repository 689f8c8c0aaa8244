/*
 * Checks the library records (recent books, cached titles, vocabulary entries and word senses):
 * reading from text with line and column errors, writing back in compact and pretty forms, and
 * round trips. These records use snake_case keys, and the camelCase spelling of a key is not
 * recognised. Optional fields read as absent when missing and are written as null. Timestamps
 * given with an offset are written in UTC, and a fraction of a second is written as three digits
 * only when it is nonzero. Further tests pin the progress field writers directly and the mapping
 * from exact key bytes to field index.
 */
#include <gtest/gtest.h>

#include "record_cases.h"
#include "records/library.h"

namespace tessary {
namespace {

using testing::kFails;
using testing::kReads;
using testing::ReadCase;
using testing::Way;

// The array form of RecentBook is positional over all eleven fields, so the optional author and
// cover_image must appear there as null.
constexpr auto kBook = testing::probe<RecentBook, &deserialize_recent_book, nullptr, nullptr>;
constexpr auto kBooks = testing::probe<RecentBooksData, &deserialize_recent_books_data, nullptr, nullptr>;
// A cached title keeps only title. Other keys are dropped, and a repeated document id in the books
// map keeps the last value.
constexpr auto kTitle = testing::probe<CachedBookMetadata, &deserialize_cached_book_metadata, nullptr, nullptr>;
constexpr auto kTitles =
    testing::probe<CachedBookMetadataData, &deserialize_cached_book_metadata_data, nullptr, nullptr>;
// phonetic is optional and is written as null when missing. definitions is required, even when it
// is empty.
constexpr auto kEntry = testing::probe<VocabularyEntry, &deserialize_vocabulary_entry, nullptr, nullptr>;
constexpr auto kVocabulary = testing::probe<VocabularyData, &deserialize_vocabulary_data, nullptr, nullptr>;
// Has text, object and array readers, so its rows run on both routes and must give the same result
// and message.
constexpr auto kSense =
    testing::probe<WordDefinitionResult, &deserialize_word_definition_result,
                   &word_definition_result_from_object, &word_definition_result_from_array>;
// The `definitions` argument of `add_vocabulary_word`: a list of senses.
constexpr auto kSenses = testing::generic_probe<std::vector<WordDefinitionResult>>;

// The expected compact form of a book. The missing author and cover_image are written as null,
// progress read as 50 is written as 50.0, and a time given as 10:00 at +02:00 is written as 08:00
// with a Z suffix.
constexpr std::string_view kBookWritten =
    R"({"id":"d1","file_path":"/b.pdf","file_name":"b.pdf","file_type":"pdf","title":"B","author":null,)"
    R"("cover_image":null,"total_pages":10,"last_page":2,"progress":50.0,"last_opened_at":"2025-01-01T08:00:00Z"})";

// A word such as " Run" is stored as given, with no trimming and no change of case.
const ReadCase kLibraryCases[] = {
    // `author` missing reads as none and is written as null; an empty author stays present.
    {kBook, Way::Text,
     R"({"id":"d1","file_path":"/b.pdf","file_name":"b.pdf","file_type":"pdf","title":"B","total_pages":10,)"
     R"("last_page":2,"progress":50,"last_opened_at":"2025-01-01T10:00:00+02:00"})",
     kReads, kBookWritten},
    {kBook, Way::Text,
     R"({"id":"d1","file_path":"/b.pdf","file_name":"b.pdf","file_type":"pdf","title":"B","author":"",)"
     R"("cover_image":"data:x","total_pages":0,"last_page":0,"progress":0,"last_opened_at":"2025-01-01T00:00:01.5Z"})",
     kReads,
     R"({"id":"d1","file_path":"/b.pdf","file_name":"b.pdf","file_type":"pdf","title":"B","author":"",)"
     R"("cover_image":"data:x","total_pages":0,"last_page":0,"progress":0.0,"last_opened_at":"2025-01-01T00:00:01.500Z"})"},
    // The camelCase key of the command arguments is skipped.
    {kBook, Way::Text, R"({"id":"d1","filePath":"/b.pdf","file_name":"b.pdf"})", kFails,
     "missing field `file_path` at line 1 column 51"},
    {kBook, Way::Text,
     R"({"id":"d1","file_path":"/b.pdf","file_name":"b.pdf","file_type":"pdf","title":"B","total_pages":1,"last_page":1,"progress":1})",
     kFails, "missing field `last_opened_at` at line 1 column 125"},
    {kBook, Way::Text, R"({"id":"d1","last_page":-1})", kFails,
     "invalid value: integer `-1`, expected u32 at line 1 column 25"},
    {kBook, Way::Text, R"({"id":"d1","progress":"50"})", kFails,
     "invalid type: string \"50\", expected f32 at line 1 column 26"},
    {kBook, Way::Text, R"({"id":"d1","last_opened_at":"2025-01-01"})", kFails,
     "input is not enough for unique date and time at line 1 column 40"},
    {kBook, Way::Text, R"({"id":"d1","id":"d2"})", kFails, "duplicate field `id` at line 1 column 15"},
    // The array form takes every field, the optional ones as null.
    {kBook, Way::Text, R"(["d1","/b.pdf","b.pdf","pdf","B",null,null,10,2,50])", kFails,
     "invalid length 10, expected struct RecentBook with 11 elements at line 1 column 51"},
    {kBook, Way::Text, R"(["d1","/b.pdf","b.pdf","pdf","B",null,null,10,2,50,"2025-01-01T08:00:00Z"])", kReads,
     kBookWritten},
    {kBook, Way::Text, R"(["d1","/b.pdf","b.pdf","pdf","B"])", kFails,
     "invalid length 5, expected struct RecentBook with 11 elements at line 1 column 33"},
    {kBook, Way::Text, R"(7)", kFails, "invalid type: integer `7`, expected struct RecentBook at line 1 column 1"},

    {kBooks, Way::Text, R"({})", kFails, "missing field `books` at line 1 column 2"},
    {kBooks, Way::Text, R"([[]])", kReads, R"({"books":[]})"},
    {kBooks, Way::Text, R"([])", kFails, "invalid length 0, expected struct RecentBooksData with 1 element at line 1 column 2"},
    {kBooks, Way::Text, R"({"books":[1]})", kFails,
     "invalid type: integer `1`, expected struct RecentBook at line 1 column 11"},
    {kBooks, Way::Text, R"("x")", kFails,
     "invalid type: string \"x\", expected struct RecentBooksData at line 1 column 3"},

    // A document id given twice keeps its last title; further keys of a title are dropped.
    {kTitles, Way::Text, R"({"books":{"d":{"title":"A"},"d":{"title":"B"}}})", kReads, R"({"books":{"d":{"title":"B"}}})"},
    {kTitles, Way::Text, R"({"books":{"d":{"title":"A","author":"X"}}})", kReads, R"({"books":{"d":{"title":"A"}}})"},
    {kTitles, Way::Text, R"({"books":[]})", kFails, "invalid type: sequence, expected a map at line 1 column 9"},
    {kTitles, Way::Text, R"({"books":{"d":{}}})", kFails, "missing field `title` at line 1 column 16"},
    {kTitles, Way::Text, R"([])", kFails,
     "invalid length 0, expected struct CachedBookMetadataData with 1 element at line 1 column 2"},
    {kTitle, Way::Text, R"(["T"])", kReads, R"({"title":"T"})"},
    {kTitle, Way::Text, R"([])", kFails, "invalid length 0, expected struct CachedBookMetadata with 1 element at line 1 column 2"},
    {kTitle, Way::Text, R"(null)", kFails, "invalid type: null, expected struct CachedBookMetadata at line 1 column 4"},

    {kVocabulary, Way::Text, R"({})", kFails, "missing field `entries` at line 1 column 2"},
    {kVocabulary, Way::Text, R"([])", kFails, "invalid length 0, expected struct VocabularyData with 1 element at line 1 column 2"},
    {kVocabulary, Way::Text, R"(true)", kFails, "invalid type: boolean `true`, expected struct VocabularyData at line 1 column 4"},
    {kEntry, Way::Text, R"({"word":" Run","definitions":[],"added_at":"2025-03-01T08:05:09Z"})", kReads,
     R"({"word":" Run","phonetic":null,"definitions":[],"added_at":"2025-03-01T08:05:09Z"})"},
    {kEntry, Way::Text, R"({"word":"run","phonetic":"","added_at":"2025-03-01T08:05:09Z"})", kFails,
     "missing field `definitions` at line 1 column 62"},
    {kEntry, Way::Text, R"(["run",null,[["v","to move"]],"2025-03-01T08:05:09Z"])", kReads,
     R"({"word":"run","phonetic":null,"definitions":[{"pos":"v","meanings":"to move"}],"added_at":"2025-03-01T08:05:09Z"})"},
    {kEntry, Way::Text, R"(["run",null,[]])", kFails,
     "invalid length 3, expected struct VocabularyEntry with 4 elements at line 1 column 15"},
    {kEntry, Way::Text, R"({"word":"run","definitions":{}})", kFails,
     "invalid type: map, expected a sequence at line 1 column 28"},
    {kEntry, Way::Text, R"(1)", kFails, "invalid type: integer `1`, expected struct VocabularyEntry at line 1 column 1"},

    {kSense, Way::Both, R"({"meanings":"m","pos":""})", kReads, R"({"pos":"","meanings":"m"})"},
    {kSense, Way::Both, R"({"meanings":"m"})", kFails, "missing field `pos` at line 1 column 16"},
    {kSense, Way::Both, R"({"pos":"n"})", kFails, "missing field `meanings` at line 1 column 11"},
    {kSense, Way::Both, R"(["n"])", kFails,
     "invalid length 1, expected struct WordDefinitionResult with 2 elements at line 1 column 5"},
    {kSense, Way::Both, R"({"pos":1,"meanings":"m"})", kFails, "invalid type: integer `1`, expected a string at line 1 column 8"},
    // The `definitions` argument: each sense an object or an array of two texts.
    {kSenses, Way::Value, R"([["n","a thing"]])", kReads, R"([{"pos":"n","meanings":"a thing"}])"},
    {kSenses, Way::Value, R"([["n","a thing","x"]])", kFails, "invalid length 3, expected fewer elements in array"},
    {kSenses, Way::Value, R"(["n"])", kFails, "invalid type: string \"n\", expected struct WordDefinitionResult"},
    {kSenses, Way::Value, R"({"pos":"n"})", kFails, "invalid type: map, expected a sequence"},
};

// Each row is checked for its written-back form or its exact message, position included.
TEST(LibraryRecords, ReadAndWriteBack) { testing::run_cases(kLibraryCases); }

TEST(LibraryRecords, FileForms) {
  // The 120'000'000 nanoseconds are written as the three-digit fraction .120.
  VocabularyData data{.entries = {VocabularyEntry{.word = "run",
                                                  .phonetic = "rʌn",
                                                  .definitions = {{"v", "to move fast"}},
                                                  .added_at = Timestamp{1740816309, 120'000'000}}}};
  // Each nesting level indents two more spaces, and the non-ASCII phonetic text is written as-is,
  // not escaped.
  const std::string file = serialize_vocabulary_data_pretty(data);
  EXPECT_EQ(file, R"json({
  "entries": [
    {
      "word": "run",
      "phonetic": "rʌn",
      "definitions": [
        {
          "pos": "v",
          "meanings": "to move fast"
        }
      ],
      "added_at": "2025-03-01T08:05:09.120Z"
    }
  ]
})json");
  Result<VocabularyData> back = deserialize_vocabulary_data(file);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, data);
  // The compact writer emits the same keys and values with no whitespace.
  EXPECT_EQ(serialize_vocabulary_entry(data.entries[0]),
            R"({"word":"run","phonetic":"rʌn","definitions":[{"pos":"v","meanings":"to move fast"}],)"
            R"("added_at":"2025-03-01T08:05:09.120Z"})");
  EXPECT_EQ(serialize_word_definition_result_pretty({"", "x"}), "{\n  \"pos\": \"\",\n  \"meanings\": \"x\"\n}");
  // An empty list field is written as [] and an empty map field as {}, each still under its key.
  EXPECT_EQ(serialize_vocabulary_data_pretty({}), "{\n  \"entries\": []\n}");
  EXPECT_EQ(serialize_recent_books_data_pretty({}), "{\n  \"books\": []\n}");
  EXPECT_EQ(serialize_cached_book_metadata_data_pretty({}), "{\n  \"books\": {}\n}");
  EXPECT_EQ(serialize_cached_book_metadata_pretty({"T"}), "{\n  \"title\": \"T\"\n}");

  // Fields not named here take their defaults, and progress is a float product that cannot be
  // written as a short decimal.
  RecentBook book{.id = "d", .title = "T", .progress = 1.0f / 3 * 100, .last_opened_at = Timestamp{0, 0}};
  const std::string pretty = serialize_recent_book_pretty(book);
  // Both writers give the shortest digits that identify the float, 33.333336, and not a wider
  // double expansion.
  EXPECT_NE(pretty.find("\n  \"progress\": 33.333336,\n"), std::string::npos) << pretty;
  EXPECT_NE(serialize_recent_book(book).find(R"(,"progress":33.333336,)"), std::string::npos);
  // Reading the pretty text back must recover the same float bits, so the whole record compares
  // equal.
  Result<RecentBook> round = deserialize_recent_book(pretty);
  ASSERT_TRUE(round.ok()) << round.error();
  EXPECT_EQ(*round, book);
}

// Each writer appends the progress key and number to the given string, with no leading comma or
// indentation. The compact form has no space after the colon and the pretty form has one space. A
// whole number keeps its ".0".
TEST(LibraryRecords, ProgressFieldWriters) {
  const std::pair<float, std::string_view> cases[] = {
      // Written in their own width: a double would show 33.33333587646484 here.
      {1.0f / 3 * 100, "33.333336"}, {100.0f / 3, "33.333332"}, {0.1f, "0.1"},
      {0.0f, "0.0"},                 {50.0f, "50.0"},           {100.0f, "100.0"}};
  for (const auto& [progress, number] : cases) {
    // Starting with "{" shows that the writer appends after existing text instead of replacing it.
    std::string compact = "{";
    write_progress_field(compact, progress);
    EXPECT_EQ(compact, "{\"progress\":" + std::string(number)) << progress;
    std::string pretty;
    write_progress_field_pretty(pretty, progress);
    EXPECT_EQ(pretty, "\"progress\": " + std::string(number)) << progress;
  }
}

// The index returned is the field's position in the eleven-element array form, for example
// cover_image is 6 and last_opened_at is 10. Lookup compares exact bytes, so a camelCase key or a
// change of case returns nullopt.
TEST(LibraryRecords, KeysAreIdentifiedByExactBytes) {
  EXPECT_EQ(identify_recent_book_field("id"), 0u);
  EXPECT_EQ(identify_recent_book_field("file_path"), 1u);
  EXPECT_EQ(identify_recent_book_field("cover_image"), 6u);
  EXPECT_EQ(identify_recent_book_field("last_opened_at"), 10u);
  EXPECT_EQ(identify_recent_book_field("filePath"), std::nullopt);
  EXPECT_EQ(identify_recent_book_field("ID"), std::nullopt);
}

}  // namespace
}  // namespace tessary
