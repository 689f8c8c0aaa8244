/*
 * Checks the annotation record readers and writers against a table of JSON inputs, each read as
 * text, as a parsed value, or both. Each row gives either the form written back or the exact error
 * message. Value-way errors carry no line or column. Each probe pairs a record type with its text
 * deserializer and, where it has them, its object and array readers, and run_cases drives every
 * row through them. The remaining tests pin the pretty file form and its round trip, a deep copy,
 * the compact reply encoding, and the field indexes that key matching uses.
 */
#include <gtest/gtest.h>

#include "record_cases.h"
#include "records/annotations.h"

namespace tessary {
namespace {

using testing::kFails;
using testing::kReads;
using testing::ReadCase;
using testing::Way;

// The note record has all three readers, so its rows may go by text, by value, or both.
constexpr auto kNote =
    testing::probe<SentenceAnnotationRecord, &deserialize_sentence_annotation_record,
                   &sentence_annotation_record_from_object, &sentence_annotation_record_from_array>;
constexpr auto kRect =
    testing::probe<RectRecord, &deserialize_rect_record, &rect_record_from_object, &rect_record_from_array>;
// AnnotationsData has only a text deserializer, with no object or array reader, so each of its
// rows uses Way::Text.
constexpr auto kAll = testing::probe<AnnotationsData, &deserialize_annotations_data, nullptr, nullptr>;

// The fields around an annotation's note, in field order.
#define NOTE_HEAD R"({"id":"n1","docId":"d","page":3,"pid":"d:p3:ab","sentenceIndex":2,"sourceSnapshot":"S.","sourceHash":"h","rectsSnapshot":[])"
// This is the tail as read: createdAt carries a +02:00 offset and updatedAt a microsecond
// fraction.
#define NOTE_TAIL R"("status":"open","createdAt":"2025-01-01T10:00:00+02:00","updatedAt":"2025-01-01T08:00:00.000001Z"})"
// This is the written tail: createdAt is normalized to UTC, so 10:00+02:00 becomes 08:00Z. The
// updatedAt fraction of six digits is kept.
#define NOTE_TAIL_WRITTEN R"("status":"open","createdAt":"2025-01-01T08:00:00Z","updatedAt":"2025-01-01T08:00:00.000001Z"})"

// Each row gives a probe, a way, the input, whether it reads, and then the written form or the
// error. The array form needs all twelve slots, with null standing for no note. The u32 and usize
// maximums read and write back unchanged. Rect arrays are page, x, y, w, h, and an unknown "z" is
// dropped. Whole doubles gain ".0", while 1e16 and 1e-7 keep exponent form. An offset of +24:00 is
// out of range.
const ReadCase kAnnotationCases[] = {
    // No note: the key is left out; a null note is the same; an empty note stays present.
    {kNote, Way::Both, NOTE_HEAD "," NOTE_TAIL, kReads, NOTE_HEAD "," NOTE_TAIL_WRITTEN},
    {kNote, Way::Both, NOTE_HEAD R"(,"note":null,)" NOTE_TAIL, kReads, NOTE_HEAD "," NOTE_TAIL_WRITTEN},
    {kNote, Way::Both, NOTE_HEAD R"(,"note":"",)" NOTE_TAIL, kReads, NOTE_HEAD R"(,"note":"",)" NOTE_TAIL_WRITTEN},
    // Keys the record does not define are dropped; a key differing only in case is one of them.
    {kNote, Way::Both, NOTE_HEAD R"(,"colour":"red","note":"x",)" NOTE_TAIL, kReads,
     NOTE_HEAD R"(,"note":"x",)" NOTE_TAIL_WRITTEN},
    {kNote, Way::Both, R"({"id":"n1","docid":"d","page":3})", kFails, "missing field `docId` at line 1 column 32"},
    {kNote, Way::Both, NOTE_HEAD R"(,"status":"open","updatedAt":"2025-01-01T08:00:00Z"})", kFails,
     "missing field `createdAt` at line 1 column 175"},
    {kNote, Way::Both, R"({"id":"n1","note":5})", kFails, "invalid type: integer `5`, expected a string at line 1 column 19"},
    {kNote, Way::Text, R"({"id":"n1","note":null,"note":"x"})", kFails, "duplicate field `note` at line 1 column 29"},
    // The numbers: page is u32, the sentence index is named "usize".
    {kNote, Way::Both, R"({"page":4294967296})", kFails,
     "invalid value: integer `4294967296`, expected u32 at line 1 column 18"},
    {kNote, Way::Both, R"({"page":1.5})", kFails, "invalid type: floating point `1.5`, expected u32 at line 1 column 11"},
    {kNote, Way::Both, R"({"sentenceIndex":-1})", kFails,
     "invalid value: integer `-1`, expected usize at line 1 column 19"},
    {kNote, Way::Both, R"({"sentenceIndex":2.5})", kFails,
     "invalid type: floating point `2.5`, expected usize at line 1 column 20"},
    {kNote, Way::Both, R"({"sentenceIndex":"2"})", kFails,
     "invalid type: string \"2\", expected usize at line 1 column 20"},
    {kNote, Way::Both,
     R"({"id":"n1","docId":"d","page":4294967295,"pid":"","sentenceIndex":18446744073709551615,"sourceSnapshot":"","sourceHash":"","rectsSnapshot":[[3,10,20,30,40]],)" NOTE_TAIL,
     kReads,
     R"({"id":"n1","docId":"d","page":4294967295,"pid":"","sentenceIndex":18446744073709551615,"sourceSnapshot":"","sourceHash":"",)"
     R"("rectsSnapshot":[{"page":3,"x":10.0,"y":20.0,"w":30.0,"h":40.0}],)" NOTE_TAIL_WRITTEN},
    {kNote, Way::Both, R"({"rectsSnapshot":{}})", kFails, "invalid type: map, expected a sequence at line 1 column 17"},
    {kNote, Way::Both, R"({"createdAt":5})", kFails,
     "invalid type: integer `5`, expected an RFC 3339 formatted date and time string at line 1 column 14"},
    {kNote, Way::Both, R"({"createdAt":"2025-01-01T10:00:00+24:00"})", kFails,
     "input is out of range at line 1 column 40"},
    // The array form: twelve elements, the note null or a text.
    {kNote, Way::Both,
     R"(["n1","d",3,"d:p3:ab",2,"S.","h",[],"open","2025-01-01T08:00:00Z","2025-01-01T08:00:00.000001Z"])", kFails,
     "invalid length 11, expected struct SentenceAnnotationRecord with 12 elements at line 1 column 96"},
    {kNote, Way::Both,
     R"(["n1","d",3,"d:p3:ab",2,"S.","h",[],null,"open","2025-01-01T10:00:00+02:00","2025-01-01T08:00:00.000001Z"])",
     kReads, NOTE_HEAD "," NOTE_TAIL_WRITTEN},
    {kNote, Way::Value,
     R"(["n1","d",3,"d:p3:ab",2,"S.","h",[],null,"open","2025-01-01T10:00:00Z","2025-01-01T08:00:00Z",0])", kFails,
     "invalid length 13, expected fewer elements in array"},
    {kNote, Way::Both, R"("n1")", kFails,
     "invalid type: string \"n1\", expected struct SentenceAnnotationRecord at line 1 column 4"},

    {kRect, Way::Both, R"([3, 10, 20.5, 30, 40])", kReads, R"({"page":3,"x":10.0,"y":20.5,"w":30.0,"h":40.0})"},
    {kRect, Way::Both, R"({"page":1,"x":-0.5,"y":1e16,"w":1e-7,"h":0,"z":1})", kReads,
     R"({"page":1,"x":-0.5,"y":1e16,"w":1e-7,"h":0.0})"},
    {kRect, Way::Both, R"([3, 10, 20, 30])", kFails,
     "invalid length 4, expected struct RectRecord with 5 elements at line 1 column 15"},
    {kRect, Way::Both, R"({"page":1,"x":"1"})", kFails, "invalid type: string \"1\", expected f64 at line 1 column 17"},
    {kRect, Way::Both, R"({"page":1,"x":1,"y":1,"w":1})", kFails, "missing field `h` at line 1 column 28"},
    {kRect, Way::Both, R"(null)", kFails, "invalid type: null, expected struct RectRecord at line 1 column 4"},

    {kAll, Way::Text, R"({})", kFails, "missing field `annotations` at line 1 column 2"},
    {kAll, Way::Text, R"({"annotations":[]})", kReads, R"({"annotations":[]})"},
    {kAll, Way::Text, R"([])", kFails, "invalid length 0, expected struct AnnotationsData with 1 element at line 1 column 2"},
    {kAll, Way::Text, R"({"annotations":[{"id":"n1"}]})", kFails, "missing field `docId` at line 1 column 27"},
    {kAll, Way::Text, R"(1)", kFails, "invalid type: integer `1`, expected struct AnnotationsData at line 1 column 1"},
};

#undef NOTE_HEAD
#undef NOTE_TAIL
#undef NOTE_TAIL_WRITTEN

// Runs every row above, in both ways where a row says Both.
TEST(AnnotationRecords, ReadAndWriteBack) { testing::run_cases(kAnnotationCases); }

TEST(AnnotationRecords, FileFormAndReplies) {
  // Fields left unset take their defaults: empty strings, index 0 and no note. Each of them except
  // the note is still written out.
  SentenceAnnotationRecord note{.id = "n",
                                .doc_id = "d",
                                .page = 1,
                                .rects_snapshot = {RectRecord{1, 0.1, 2, 3, 4}},
                                .status = "s",
                                .created_at = Timestamp{0, 0},
                                .updated_at = Timestamp{1, 500'000'000}};
  AnnotationsData data{.annotations = {note}};
  // The pretty form indents by two spaces and keeps declared field order. updatedAt with
  // 500,000,000 nanoseconds prints as ".500", while a microsecond value earlier kept six digits.
  const std::string file = serialize_annotations_data_pretty(data);
  EXPECT_EQ(file, R"json({
  "annotations": [
    {
      "id": "n",
      "docId": "d",
      "page": 1,
      "pid": "",
      "sentenceIndex": 0,
      "sourceSnapshot": "",
      "sourceHash": "",
      "rectsSnapshot": [
        {
          "page": 1,
          "x": 0.1,
          "y": 2.0,
          "w": 3.0,
          "h": 4.0
        }
      ],
      "status": "s",
      "createdAt": "1970-01-01T00:00:00Z",
      "updatedAt": "1970-01-01T00:00:01.500Z"
    }
  ]
})json");
  Result<AnnotationsData> back = deserialize_annotations_data(file);
  ASSERT_TRUE(back.ok()) << back.error();
  // Reading the pretty file back gives a record equal to the original, so the file form
  // round-trips.
  EXPECT_EQ(*back, data);

  // The clone is deep: the rect and note changed on the original afterwards don't reach the copy.
  SentenceAnnotationRecord copy = clone_sentence_annotation_record(note);
  note.rects_snapshot[0].x = 9;
  note.note = "later";
  EXPECT_EQ(copy.rects_snapshot[0].x, 0.1);
  EXPECT_FALSE(copy.note.has_value());
  // The reply is compact JSON in the same field order, and it also leaves out the absent note.
  EXPECT_EQ(encode_sentence_annotation_reply(std::move(copy)),
            R"({"id":"n","docId":"d","page":1,"pid":"","sentenceIndex":0,"sourceSnapshot":"","sourceHash":"",)"
            R"("rectsSnapshot":[{"page":1,"x":0.1,"y":2.0,"w":3.0,"h":4.0}],"status":"s",)"
            R"("createdAt":"1970-01-01T00:00:00Z","updatedAt":"1970-01-01T00:00:01.500Z"})");
  // An infinite x, from 1.0 / 0.0, is written as null, the same as a NaN temperature in the
  // request body.
  EXPECT_EQ(serialize_rect_record(RectRecord{0, 1.0 / 0.0, 0, 0, 0}),
            R"({"page":0,"x":null,"y":0.0,"w":0.0,"h":0.0})");
  EXPECT_EQ(serialize_rect_record_pretty(RectRecord{}),
            "{\n  \"page\": 0,\n  \"x\": 0.0,\n  \"y\": 0.0,\n  \"w\": 0.0,\n  \"h\": 0.0\n}");
}

TEST(AnnotationRecords, KeysAreIdentifiedByExactBytes) {
  // Indexes follow the declared field order, with id 0, docId 1, note 8 and updatedAt 11, which
  // matches the twelve-slot array form. Matching is byte-exact, so "docid" and "doc_id" have no
  // index.
  EXPECT_EQ(identify_sentence_annotation_field("id"), 0u);
  EXPECT_EQ(identify_sentence_annotation_field("docId"), 1u);
  EXPECT_EQ(identify_sentence_annotation_field("note"), 8u);
  EXPECT_EQ(identify_sentence_annotation_field("updatedAt"), 11u);
  EXPECT_EQ(identify_sentence_annotation_field("docid"), std::nullopt);
  EXPECT_EQ(identify_sentence_annotation_field("doc_id"), std::nullopt);
}

}  // namespace
}  // namespace tessary
