/*
 * Tests the annotation store's upsert, list-by-document, load-all and delete commands against a
 * real JSON file in a temporary config folder. The fixture wraps each call so that an error fails
 * the test. It also advances a FixedClock by one second before every upsert, so each write gets a
 * distinct time. Tests check both the records returned and the file's exact text, including what a
 * malformed or hand-edited file does to every command.
 */
#include "stores/annotation_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tessary {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

// Parses a timestamp text; on failure it fails the test and returns a default Timestamp so the
// test can go on.
Timestamp at(std::string_view text) {
  auto instant = parse_timestamp(text);
  EXPECT_TRUE(instant) << text;
  return instant ? *instant : Timestamp{};
}

// Builds a fixed record. Its timestamps are placeholders that the store replaces with the clock's
// time, as the update test checks.
SentenceAnnotationRecord annotation(std::string id, std::string doc_id,
                                    std::optional<std::string> note = "a note") {
  return SentenceAnnotationRecord{
      .id = std::move(id),
      .doc_id = std::move(doc_id),
      .page = 3,
      .pid = "doc:p3:s1",
      .sentence_index = 1,
      .source_snapshot = "Call me Ishmael.",
      .source_hash = "abc",
      .rects_snapshot = {RectRecord{3, 10, 20, 30, 40}},
      .note = std::move(note),
      .status = "active",
      // What the interface sends is never stored.
      .created_at = at("2000-01-01T00:00:00Z"),
      .updated_at = at("2000-01-01T00:00:00Z"),
  };
}

std::string json_text(std::string_view text) {
  std::string out;
  // Swaps single quotes for double ones so expected JSON can be written without escapes; any
  // apostrophe in the text changes too.
  for (char c : text) out += c == '\'' ? '"' : c;
  return out;
}

class Annotations : public ::testing::Test {
 protected:
  SentenceAnnotationRecord upsert(SentenceAnnotationRecord record) {
    // The clock starts at 10:00:00.123456789, so the first upsert stores 10:00:01.123456789.
    clock_.advance(std::chrono::seconds(1));
    auto stored = upsert_annotation(context_, clock_, std::move(record));
    EXPECT_TRUE(stored) << stored.error();
    return stored ? *stored : SentenceAnnotationRecord{};
  }
  std::vector<SentenceAnnotationRecord> of(std::string_view doc_id) {
    auto listed = get_annotations(context_, doc_id);
    EXPECT_TRUE(listed) << listed.error();
    return listed ? *listed : std::vector<SentenceAnnotationRecord>{};
  }
  std::vector<SentenceAnnotationRecord> all() {
    auto loaded = load_annotations(context_);
    EXPECT_TRUE(loaded) << loaded.error();
    return loaded ? *loaded : std::vector<SentenceAnnotationRecord>{};
  }
  fs::path file() const { return config_ / kAnnotationsFile; }

  TempDir root_;
  fs::path config_ = root_ / "com.qel.tessary";
  ConfigDirResolver resolver_{config_};
  DataFileContext context_{resolver_, default_file_system()};
  FixedClock clock_{at("2025-03-01T10:00:00.123456789Z")};
};

TEST_F(Annotations, NoFileHasNoneAndADeletionCreatesNothing) {
  EXPECT_TRUE(of("doc").empty());
  EXPECT_EQ(delete_annotation(context_, "doc", "a1").error(), "Annotation not found.");
  // Neither the empty listing nor the failed delete creates the config folder.
  EXPECT_FALSE(fs::exists(config_));
  upsert(annotation("a1", "doc"));
  EXPECT_EQ(all().size(), 1u);
}

TEST_F(Annotations, AnUpdateKeepsCreatedAtAndPlaceAndTakesEverythingElse) {
  const auto first = upsert(annotation("a1", "doc"));
  EXPECT_EQ(first.created_at, clock_.now());
  EXPECT_EQ(first.updated_at, clock_.now());
  const Timestamp created = clock_.now();
  upsert(annotation("a2", "doc"));

  SentenceAnnotationRecord changed = annotation("a1", "other-doc", std::nullopt);
  changed.status = "orphaned";
  changed.page = 9;
  const auto second = upsert(changed);
  // created_at stays at a1's first write, even though a2 was written in between.
  EXPECT_EQ(second.created_at, created);
  EXPECT_EQ(second.updated_at, clock_.now());
  EXPECT_EQ(second.status, "orphaned");
  EXPECT_EQ(second.doc_id, "other-doc");
  EXPECT_FALSE(second.note.has_value());

  const auto stored = all();
  ASSERT_EQ(stored.size(), 2u);
  // The changed a1 keeps index 0, ahead of a2, rather than moving to the end.
  EXPECT_EQ(stored[0], second);  // the reply is the annotation as stored, in its old place
  EXPECT_EQ(stored[1].id, "a2");
  // Without a note the key is left out of the file altogether.
  const std::string text = read_file(file());
  // find and rfind agree, so only one "note" key is left in the file: a2's, since a1 now has none.
  EXPECT_EQ(text.find("\"note\""), text.rfind("\"note\""));
  // Nanoseconds are written in full, and createdAt directly follows status at a six-space indent.
  EXPECT_NE(text.find(json_text("'status': 'orphaned',\n      'createdAt': "
                                "'2025-03-01T10:00:01.123456789Z'")),
            std::string::npos)
      << text;
}

TEST_F(Annotations, ListsAndDeletesByDocumentByteForByte) {
  upsert(annotation("a1", "Doc"));
  // Document ids compare case-sensitively.
  EXPECT_TRUE(of("doc").empty());
  EXPECT_EQ(of("Doc").size(), 1u);
  const std::string before = read_file(file());
  EXPECT_EQ(delete_annotation(context_, "doc", "a1").error(), "Annotation not found.");
  // A failed delete leaves the file byte-for-byte unchanged.
  EXPECT_EQ(read_file(file()), before);
  ASSERT_TRUE(delete_annotation(context_, "Doc", "a1"));
  // Deleting the last annotation keeps the file with an empty list, a two-space indent and no
  // trailing newline.
  EXPECT_EQ(read_file(file()), "{\n  \"annotations\": []\n}");
}

TEST_F(Annotations, RepeatedIdsFromOutsideAreHandledAsStored) {
  upsert(annotation("x", "doc"));
  upsert(annotation("y", "doc"));
  // A file made outside the commands with the id twice.
  std::string text = read_file(file());
  const size_t second = text.find("\"id\": \"y\"");
  // 9 is the length of "id": "y" including its quotes, so only that id value is overwritten.
  text.replace(second, 9, "\"id\": \"x\"");
  write_file(file(), text);

  SentenceAnnotationRecord changed = annotation("x", "doc", "changed");
  upsert(changed);
  auto stored = all();
  ASSERT_EQ(stored.size(), 2u);
  // With the id doubled, an upsert changes only the first match, while the delete below removes
  // both.
  EXPECT_EQ(stored[0].note, "changed");
  EXPECT_EQ(stored[1].note, "a note");
  ASSERT_TRUE(delete_annotation(context_, "doc", "x"));
  EXPECT_TRUE(all().empty());
}

TEST_F(Annotations, AMalformedFileFailsEveryCommandAndStays) {
  fs::create_directories(config_);
  const std::string text = json_text(
      "{'annotations': [{'id': 'a', 'docId': 'd', 'page': 1, 'pid': 'p', 'sentenceIndex': 0,\n"
      "'sourceSnapshot': 's', 'sourceHash': 'h', 'rectsSnapshot': [],\n"
      "'createdAt': '2025-01-01T00:00:00Z', 'updatedAt': '2025-01-01T00:00:00Z'}]}");
  write_file(file(), text);
  // The position refers to the text exactly as written above, so reflowing it changes the expected
  // message.
  const std::string message = "missing field `status` at line 3 column 73";
  EXPECT_EQ(get_annotations(context_, "d").error(), message);
  EXPECT_EQ(upsert_annotation(context_, clock_, annotation("a", "d")).error(), message);
  EXPECT_EQ(delete_annotation(context_, "d", "a").error(), message);
  // No command rewrites a malformed file.
  EXPECT_EQ(read_file(file()), text);
}

}  // namespace
}  // namespace tessary
