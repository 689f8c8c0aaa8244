/*
 * Tests the vocabulary store in a temporary folder on the real file system, with a fixed clock
 * that each add moves forward by one minute. The checks cover: words counting as equal when their
 * full lowercase forms are; added times cut to the minute in UTC; adding, looking up and removing
 * words; every command failing with the reader's message on a malformed file; and the Markdown
 * export compared byte for byte, both directly and through the runner.
 */
#include "stores/vocabulary_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "stores/books_support.h"
#include "support/temp_dir.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::run_program;
using test_support::shell_quoted;
using test_support::TempDir;
using test_support::write_file;

// Parses an ISO timestamp. A failure is recorded, and a default Timestamp is returned so the test
// continues.
Timestamp at(std::string_view text) {
  auto instant = parse_timestamp(text);
  EXPECT_TRUE(instant) << text;
  return instant ? *instant : Timestamp{};
}

// stored is the word as saved, asked is the word looked up, and same is whether they must match.
struct SameWordCase {
  std::string_view stored;
  std::string_view asked;
  bool same;
};

class VocabularyWords : public ::testing::TestWithParam<SameWordCase> {};

// Blanks are not trimmed before lowering, so "hello " and "hello" stay different.
TEST_P(VocabularyWords, AreTheSameWhenTheirFullLowercaseFormsAre) {
  const SameWordCase& c = GetParam();
  EXPECT_EQ(full_lowercase(c.stored) == full_lowercase(c.asked), c.same)
      << c.stored << " / " << c.asked;
}

INSTANTIATE_TEST_SUITE_P(
    Vocabulary, VocabularyWords,
    ::testing::Values(
        SameWordCase{"hello", "HELLO", true}, SameWordCase{"hello", "hELLo", true},
        SameWordCase{"hello ", "hello", false},
        // A capital sigma ending a word lowers to the final form; letter by letter it would
        // be the medial one.
        SameWordCase{"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82", true},
        SameWordCase{"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83", false},
        // Dotted capital I lowers to i and a combining dot above, two characters (root
        // locale: no Turkish tailoring).
        SameWordCase{"\xC4\xB0stanbul", "i\xCC\x87stanbul", true},
        SameWordCase{"\xC4\xB0stanbul", "istanbul", false},
        // Precomposed and decomposed accents stay different words.
        SameWordCase{"caf\xC3\xA9", "cafe\xCC\x81", false},
        SameWordCase{"CAF\xC3\x89", "caf\xC3\xA9", true}));

// Minutes are truncated, not rounded (23:59:59.900 gives 23:59). An offset is converted to UTC
// (01:30+02:00 gives 23:30 on the day before). Years are padded to four digits.
TEST(VocabularyAddedTimes, AreCutToTheMinuteInUtc) {
  EXPECT_EQ(format_added_time(at("2025-03-01T23:59:59.900Z")), "2025-03-01 23:59");
  EXPECT_EQ(format_added_time(at("2025-03-02T01:30:00+02:00")), "2025-03-01 23:30");
  EXPECT_EQ(format_added_time(at("0099-01-02T03:04:05Z")), "0099-01-02 03:04");
}

class Vocabulary : public ::testing::Test {
 protected:
  // A failed read is recorded, and an empty list is returned.
  std::vector<VocabularyEntry> entries() {
    auto loaded = get_vocabulary(context_);
    EXPECT_TRUE(loaded) << loaded.error();
    return loaded ? *loaded : std::vector<VocabularyEntry>{};
  }
  // The clock advances before each add. From 23:58:59.900 the first add is stamped 23:59:59.900
  // ("23:59"), and the next three fall at 00:00, 00:01 and 00:02.
  void add(std::string word, std::optional<std::string> phonetic = std::nullopt,
           std::vector<WordDefinitionResult> senses = {}) {
    clock_.advance(std::chrono::minutes(1));
    Status added = add_vocabulary_word(context_, clock_, std::move(word), std::move(phonetic),
                                       std::move(senses));
    ASSERT_TRUE(added) << added.error();
  }
  bool has(std::string_view word) {
    auto found = is_word_in_vocabulary(context_, word);
    EXPECT_TRUE(found) << found.error();
    return found && *found;
  }
  fs::path file() const { return config_ / kVocabularyFile; }

  TempDir root_;
  fs::path config_ = root_ / "com.qel.tessary";
  ConfigDirResolver resolver_{config_};
  DataFileContext context_{resolver_, default_file_system()};
  FixedClock clock_{at("2025-03-01T23:58:59.900Z")};
};

// An empty export still has its heading, a zero count and one separator.
constexpr std::string_view kEmptyExport = "# My Vocabulary\n\nTotal words: 0\n\n---\n\n";

// Reads never create the folder, but a removal writes an empty entries file even though the word
// was never present.
TEST_F(Vocabulary, NoFileIsAnEmptyListThatOnlyARemovalWrites) {
  EXPECT_TRUE(entries().empty());
  EXPECT_FALSE(has("hello"));
  EXPECT_EQ(export_vocabulary_markdown(context_).value(), kEmptyExport);
  EXPECT_FALSE(fs::exists(config_));
  ASSERT_TRUE(remove_vocabulary_word(context_, "hello"));
  EXPECT_EQ(read_file(file()), "{\n  \"entries\": []\n}");
}

// A second add of the word in another case writes nothing, so the first phonetic and senses stay.
TEST_F(Vocabulary, AWordSavedInAnyCaseIsSavedOnce) {
  add("hello", "h@'loU", {{"interjection", "a greeting"}});
  const std::string before = read_file(file());
  add("Hello", "other", {{"noun", "other"}});
  EXPECT_EQ(read_file(file()), before);  // nothing written
  EXPECT_TRUE(has("HELLO"));
  EXPECT_FALSE(has("hello "));
  add("hello ");  // the trailing space makes another word
  ASSERT_EQ(entries().size(), 2u);
  EXPECT_EQ(entries()[0].phonetic, "h@'loU");
  EXPECT_EQ(entries()[1].word, "hello ");
}

// The file holds two case forms of the word, and all three entries are counted. A single removal
// in yet another case removes both forms.
TEST_F(Vocabulary, OneRemovalTakesEveryCaseOfTheWord) {
  fs::create_directories(config_);
  write_file(file(), R"({"entries": [
    {"word": "Hello", "phonetic": null, "definitions": [], "added_at": "2025-01-01T00:00:00Z"},
    {"word": "keep", "phonetic": null, "definitions": [], "added_at": "2025-01-01T00:00:00Z"},
    {"word": "hello", "phonetic": null, "definitions": [], "added_at": "2025-01-01T00:00:00Z"}]})");
  EXPECT_TRUE(has("hello"));
  EXPECT_NE(export_vocabulary_markdown(context_).value().find("Total words: 3"), std::string::npos);
  ASSERT_TRUE(remove_vocabulary_word(context_, "hELLo"));
  ASSERT_EQ(entries().size(), 1u);
  EXPECT_EQ(entries()[0].word, "keep");
}

// "{}" lacks entries, so each command returns the reader's message with its position, and the file
// is left as it was.
TEST_F(Vocabulary, AMalformedFileFailsEveryCommandAndIsNotOverwritten) {
  fs::create_directories(config_);
  write_file(file(), "{}");
  const std::string message = "missing field `entries` at line 1 column 2";
  EXPECT_EQ(get_vocabulary(context_).error(), message);
  EXPECT_EQ(is_word_in_vocabulary(context_, "a").error(), message);
  EXPECT_EQ(export_vocabulary_markdown(context_).error(), message);
  EXPECT_EQ(add_vocabulary_word(context_, clock_, "a", std::nullopt, {}).error(), message);
  EXPECT_EQ(remove_vocabulary_word(context_, "a").error(), message);
  EXPECT_EQ(read_file(file()), "{}");
}


// Each word is written as given, Markdown characters included. The pronunciation line appears
// whenever a phonetic is present, even an empty one. A sense whose part of speech is not empty
// (blanks count) is bolded before its meaning, and any other sense is written as the meaning
// alone.
constexpr std::string_view kFixtureExport =
    "# My Vocabulary\n\n"
    "Total words: 4\n\n"
    "---\n\n"
    "## serendipity\n\n"
    "**Pronunciation:** /\xCB\x8Cs\xC9\x9Br\xC9\x99n\xCB\x88""d\xC9\xAAp\xC9\xAAti/\n\n"
    "- **noun** the faculty of finding *good* things by chance\n"
    "- **  ** spaces count as a part of speech\n"
    "- no part of speech\n"
    "\n*Added: 2025-03-01 23:59*\n\n"
    "---\n\n"
    "## empty phonetic\n\n"
    "**Pronunciation:** \n\n"
    "\n*Added: 2025-03-02 00:00*\n\n"
    "---\n\n"
    "## # not a heading\n\n"
    "\n*Added: 2025-03-02 00:01*\n\n"
    "---\n\n"
    "## \xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3\n\n"
    "- **noun** road\n"
    "\n*Added: 2025-03-02 00:02*\n\n"
    "---\n\n";

TEST_F(Vocabulary, TheExportIsTheDocumentByteForByte) {
  add("serendipity", "/\xCB\x8Cs\xC9\x9Br\xC9\x99n\xCB\x88""d\xC9\xAAp\xC9\xAAti/",
      {{"noun", "the faculty of finding *good* things by chance"},
       {"  ", "spaces count as a part of speech"},
       {"", "no part of speech"}});
  add("empty phonetic", "");
  add("# not a heading");
  add("\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", std::nullopt, {{"noun", "road"}});
  EXPECT_EQ(export_vocabulary_markdown(context_).value(), kFixtureExport);
  // Exporting is read-only: the file keeps the same bytes.
  const std::string before = read_file(file());
  EXPECT_TRUE(export_vocabulary_markdown(context_));
  EXPECT_EQ(read_file(file()), before);
}

#ifdef TESSARY_INVOKE_PATH
// The same document through the program's command handler, from a vocabulary file of the
// same words (the runner's clock fixed, so the times are known).
TEST_F(Vocabulary, TheExportThroughTheRunnerMatches) {
  // Definitions are accepted both as objects with pos and meanings and as two-element arrays.
  const std::string definitions_1 =
      R"([{"pos":"noun","meanings":"the faculty of finding *good* things by chance"},)"
      R"(["  ","spaces count as a part of speech"],{"pos":"","meanings":"no part of speech"}])";
  const std::string calls =
      R"({"id":1,"cmd":"add_vocabulary_word","args":{"word":"serendipity","phonetic":"/)"
      "\xCB\x8Cs\xC9\x9Br\xC9\x99n\xCB\x88""d\xC9\xAAp\xC9\xAAti/"
      R"(","definitions":)" + definitions_1 + "}}\n" +
      R"({"id":2,"cmd":"export_vocabulary_markdown"})" + "\n";
  write_file(root_ / "calls.jsonl", calls);
  // --now fixes the runner's clock at 23:59:59.900, so the added time reads "23:59".
  const auto run = run_program(std::string(TESSARY_INVOKE_PATH) +
                               " --no-migration --now 2025-03-01T23:59:59.900Z --config-dir " +
                               shell_quoted(config_.string()) + " < " +
                               shell_quoted((root_ / "calls.jsonl").string()));
  ASSERT_EQ(run.exit_code, 0);
  // The export travels inside a JSON string, so its newlines appear as \n escapes.
  const std::string expected_text =
      "# My Vocabulary\\n\\nTotal words: 1\\n\\n---\\n\\n## serendipity\\n\\n"
      "**Pronunciation:** /\xCB\x8Cs\xC9\x9Br\xC9\x99n\xCB\x88""d\xC9\xAAp\xC9\xAAti/\\n\\n"
      "- **noun** the faculty of finding *good* things by chance\\n"
      "- **  ** spaces count as a part of speech\\n"
      "- no part of speech\\n"
      "\\n*Added: 2025-03-01 23:59*\\n\\n---\\n\\n";
  // A successful add replies with null.
  EXPECT_EQ(run.output, "{\"id\":1,\"ok\":null}\n{\"id\":2,\"ok\":\"" + expected_text + "\"}\n");
}
#endif

}  // namespace
}  // namespace tessary
