/*
 * Checks the cache records. Whole cache files are read from text, and paragraph and page payload
 * records are read from parsed values. Probes that have only a text reader run Way::Text rows,
 * whose errors end with a line and column. kParagraph has all three readers and mostly runs
 * Way::Both, while kPayload has only value readers. A second test writes caches in pretty form,
 * reads them back and compares for equality. It also pins the compact writers, the written form of
 * empty lists, a clone that outlives its source, and field lookup by exact key.
 */
#include <gtest/gtest.h>

#include "record_cases.h"
#include "records/caches.h"

namespace tessary {
namespace {

using testing::kFails;
using testing::kReads;
using testing::ReadCase;
using testing::Way;

// The cache wrappers hold the single member entries. Their array form is a one-element array, so
// [{}] reads as an empty map, [] fails, and [{},{}] fails as trailing characters at the second
// element. Unknown keys such as version are dropped. A repeated key inside entries keeps the last
// value, but a repeated entries field fails.
constexpr auto kSentences = testing::probe<CachedTranslations, &deserialize_cached_translations, nullptr, nullptr>;
constexpr auto kPages = testing::probe<PageTranslationCache, &deserialize_page_translation_cache, nullptr, nullptr>;
constexpr auto kExtraction = testing::probe<PdfExtractionCache, &deserialize_pdf_extraction_cache, nullptr, nullptr>;
// The array form of a page translation is positional over all eight fields, so leaving out the
// final cachedAt fails as "invalid length 7".
constexpr auto kPage = testing::probe<CachedPageTranslation, &deserialize_cached_page_translation, nullptr, nullptr>;
constexpr auto kStoredPage =
    testing::probe<CachedPdfExtractionPageRecord, &deserialize_cached_pdf_extraction_page_record, nullptr, nullptr>;
// The two routes reject an over-long array differently. The value reader reports "invalid length
// 5, expected fewer elements", while the text reader stops after four elements and reports
// trailing characters.
constexpr auto kParagraph =
    testing::probe<CachedPdfParagraphRecord, &deserialize_cached_pdf_paragraph_record,
                   &cached_pdf_paragraph_record_from_object, &cached_pdf_paragraph_record_from_array>;
// The payload has three fields: page, paragraphs and watermarks. In object form a cachedAt key is
// ignored as an extra key, but a four-element array fails on its length.
constexpr auto kPayload =
    testing::probe<CachedPdfExtractionPagePayload, nullptr, &cached_pdf_extraction_page_payload_from_object,
                   &cached_pdf_extraction_page_payload_from_array>;

// An entry object left unclosed, so each row closes it itself, with or without cachedAt. It is
// spliced in by adjacent string literal concatenation.
#define PAGE_ENTRY R"({"page":3,"translatedText":"T","sourceHash":"h","providerId":"p|reasoning=high","model":"m","language":"fr","promptVersion":"page-v1")"

// In the array form of a stored extraction page, each rect is a five-number array that is written
// back as an object with keys page, x, y, w and h.
const ReadCase kCacheCases[] = {
    {kSentences, Way::Text, R"({})", kFails, "missing field `entries` at line 1 column 2"},
    {kExtraction, Way::Text, R"({})", kFails, "missing field `entries` at line 1 column 2"},
    {kSentences, Way::Text, R"([])", kFails,
     "invalid length 0, expected struct CachedTranslations with 1 element at line 1 column 2"},
    {kPages, Way::Text, R"([])", kFails,
     "invalid length 0, expected struct PageTranslationCache with 1 element at line 1 column 2"},
    {kExtraction, Way::Text, R"([])", kFails,
     "invalid length 0, expected struct PdfExtractionCache with 1 element at line 1 column 2"},
    {kSentences, Way::Text, R"([{}])", kReads, R"({"entries":{}})"},
    {kSentences, Way::Text, R"({"entries":{}})", kReads, R"({"entries":{}})"},
    {kSentences, Way::Text, R"({"version":2,"entries":{"k":"a"}})", kReads, R"({"entries":{"k":"a"}})"},
    {kSentences, Way::Text, R"({"entries":{"k":"a","k":"b"}})", kReads, R"({"entries":{"k":"b"}})"},
    {kSentences, Way::Text, R"({"entries":{"k":1}})", kFails, "invalid type: integer `1`, expected a string at line 1 column 17"},
    {kSentences, Way::Text, R"({"entries":[]})", kFails, "invalid type: sequence, expected a map at line 1 column 11"},
    {kSentences, Way::Text, R"({"entries":{},"entries":{}})", kFails, "duplicate field `entries` at line 1 column 23"},
    {kSentences, Way::Text, R"([{},{}])", kFails, "trailing characters at line 1 column 5"},
    {kSentences, Way::Text, R"("x")", kFails, "invalid type: string \"x\", expected struct CachedTranslations at line 1 column 3"},

    // One entry without `cachedAt` fails the whole file.
    {kPages, Way::Text, R"({"entries":{"a":)" PAGE_ENTRY R"(,"cachedAt":"2025-01-01T10:00:00+02:00"},"b":)" PAGE_ENTRY R"(}}})",
     kFails, "missing field `cachedAt` at line 1 column 328"},
    {kPages, Way::Text, R"({"entries":{"a":)" PAGE_ENTRY R"(,"cachedAt":"2025-01-01T10:00:00+02:00"}}})", kReads,
     R"({"entries":{"a":)" PAGE_ENTRY R"(,"cachedAt":"2025-01-01T08:00:00Z"}}})"},
    {kPages, Way::Text, R"({"entries":{"a":{"page":-1}}})", kFails, "invalid value: integer `-1`, expected u32 at line 1 column 26"},
    {kPages, Way::Text, R"({"entries":{"a":{"page":4294967296}}})", kFails,
     "invalid value: integer `4294967296`, expected u32 at line 1 column 34"},
    {kPage, Way::Text, R"([0,"T","h","p","m","fr","page-v1","2025-01-01T08:00:00Z"])", kReads,
     R"({"page":0,"translatedText":"T","sourceHash":"h","providerId":"p","model":"m","language":"fr",)"
     R"("promptVersion":"page-v1","cachedAt":"2025-01-01T08:00:00Z"})"},
    {kPage, Way::Text, R"([0,"T","h","p","m","fr","page-v1"])", kFails,
     "invalid length 7, expected struct CachedPageTranslation with 8 elements at line 1 column 34"},
    {kPage, Way::Text, R"({"page":1,"model":"m"})", kFails, "missing field `translatedText` at line 1 column 22"},
    {kPage, Way::Text, R"(1)", kFails, "invalid type: integer `1`, expected struct CachedPageTranslation at line 1 column 1"},

    // Extracted pages: empty lists are written "[]" and read back.
    {kStoredPage, Way::Text, R"({"page":2,"paragraphs":[],"watermarks":[],"cachedAt":"2025-01-01T08:00:00Z"})", kReads,
     R"({"page":2,"paragraphs":[],"watermarks":[],"cachedAt":"2025-01-01T08:00:00Z"})"},
    {kStoredPage, Way::Text, R"([2,[["p1",2,"S",[]]],["WM"]])", kFails,
     "invalid length 3, expected struct CachedPdfExtractionPageRecord with 4 elements at line 1 column 28"},
    {kStoredPage, Way::Text, R"({"page":2,"paragraphs":[],"watermarks":[1]})", kFails,
     "invalid type: integer `1`, expected a string at line 1 column 41"},
    {kExtraction, Way::Text, R"({"entries":{"d|1|v":[2,[{"pid":"p","page":2,"source":"S","rects":[[2,1,2,3,4]]}],[],"2025-01-01T08:00:00Z"]}})",
     kReads,
     R"({"entries":{"d|1|v":{"page":2,"paragraphs":[{"pid":"p","page":2,"source":"S","rects":[{"page":2,"x":1.0,"y":2.0,"w":3.0,"h":4.0}]}],)"
     R"("watermarks":[],"cachedAt":"2025-01-01T08:00:00Z"}}})"},

    // Paragraphs and payloads from the interface, in both forms.
    {kParagraph, Way::Both, R"(["p1",3,"S",[]])", kReads, R"({"pid":"p1","page":3,"source":"S","rects":[]})"},
    {kParagraph, Way::Both, R"({"pid":"p1","page":3,"source":"S"})", kFails, "missing field `rects` at line 1 column 34"},
    {kParagraph, Way::Both, R"(["p1",3,"S"])", kFails,
     "invalid length 3, expected struct CachedPdfParagraphRecord with 4 elements at line 1 column 12"},
    {kParagraph, Way::Value, R"(["p1",3,"S",[],1])", kFails, "invalid length 5, expected fewer elements in array"},
    {kParagraph, Way::Text, R"(["p1",3,"S",[],1])", kFails, "trailing characters at line 1 column 16"},
    {kParagraph, Way::Both, R"(true)", kFails,
     "invalid type: boolean `true`, expected struct CachedPdfParagraphRecord at line 1 column 4"},
    {kPayload, Way::Value, R"({"page":1,"paragraphs":[],"watermarks":["w"],"cachedAt":"2025-01-01T08:00:00Z"})", kReads,
     R"({"page":1,"paragraphs":[],"watermarks":["w"]})"},
    {kPayload, Way::Value,
     R"({"page":1,"paragraphs":[["a",1,"A",[]],{"pid":"b","page":1,"source":"B"}],"watermarks":[]})", kFails,
     "missing field `rects`"},
    {kPayload, Way::Value, R"([1,[],[],"2025-01-01T08:00:00Z"])", kFails, "invalid length 4, expected fewer elements in array"},
    {kPayload, Way::Value, R"([1,[]])", kFails,
     "invalid length 2, expected struct CachedPdfExtractionPagePayload with 3 elements"},
    {kPayload, Way::Value, R"(5)", kFails, "invalid type: integer `5`, expected struct CachedPdfExtractionPagePayload"},
};

#undef PAGE_ENTRY

// Each row is checked for its written-back form or its exact message, position included.
TEST(CacheRecords, ReadAndWriteBack) { testing::run_cases(kCacheCases); }

// Covers the pretty file forms with exact text and round-trip equality, plus the smaller writers
// and helpers.
TEST(CacheRecords, FileForms) {
  PageTranslationCache cache;
  cache.entries["d|3|fr|h|p|page-v1"] = CachedPageTranslation{.page = 3,
                                                             .translated_text = "T\n2",
                                                             .source_hash = "h",
                                                             .provider_id = "p",
                                                             .model = "m",
                                                             .language = "fr",
                                                             .prompt_version = "page-v1",
                                                             .cached_at = Timestamp{1735718400, 0}};
  // The pretty form indents two spaces per level, uses camelCase keys, writes the newline in the
  // text as \n, and writes cachedAt in UTC with a Z suffix.
  const std::string file = serialize_page_translation_cache_pretty(cache);
  EXPECT_EQ(file, R"json({
  "entries": {
    "d|3|fr|h|p|page-v1": {
      "page": 3,
      "translatedText": "T\n2",
      "sourceHash": "h",
      "providerId": "p",
      "model": "m",
      "language": "fr",
      "promptVersion": "page-v1",
      "cachedAt": "2025-01-01T08:00:00Z"
    }
  }
})json");
  // Reading the pretty text back must give a record equal to the one written, timestamp included.
  Result<PageTranslationCache> back = deserialize_page_translation_cache(file);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, cache);

  // Many entries: the order is the map's own, so compare what reads back.
  CachedTranslations sentences;
  // The keys run k0 to k49 and the values t0 to t49.
  for (int i = 0; i < 50; ++i) sentences.entries["k" + std::to_string(i)] = "t" + std::to_string(i);
  Result<CachedTranslations> sentences_back = deserialize_cached_translations(serialize_cached_translations_pretty(sentences));
  ASSERT_TRUE(sentences_back.ok()) << sentences_back.error();
  EXPECT_EQ(*sentences_back, sentences);

  // An empty cache still writes its entries key, with {} as the value.
  EXPECT_EQ(serialize_pdf_extraction_cache_pretty({}), "{\n  \"entries\": {}\n}");
  // paragraphs and watermarks are left at their defaults and are still written as [], never left
  // out.
  const CachedPdfExtractionPageRecord empty_page{.page = 4, .cached_at = Timestamp{0, 0}};
  EXPECT_EQ(serialize_cached_pdf_extraction_page_record_pretty(empty_page),
            "{\n  \"page\": 4,\n  \"paragraphs\": [],\n  \"watermarks\": [],\n  \"cachedAt\": \"1970-01-01T00:00:00Z\"\n}");
  // The payload writer has no cachedAt field, and its empty lists are written as [].
  EXPECT_EQ(serialize_cached_pdf_extraction_page_payload({.page = 4}), R"({"page":4,"paragraphs":[],"watermarks":[]})");
  // The first RectRecord value is the page and the next four are x, y, w and h. Coordinates are
  // written with a decimal point even when whole, for example 1 is written as 1.0.
  const CachedPdfParagraphRecord paragraph{.pid = "p", .page = 1, .source = "S", .rects = {RectRecord{1, 1, 2, 3, 4.5}}};
  EXPECT_EQ(serialize_cached_pdf_paragraph_record(paragraph),
            R"({"pid":"p","page":1,"source":"S","rects":[{"page":1,"x":1.0,"y":2.0,"w":3.0,"h":4.5}]})");
  Result<CachedPdfParagraphRecord> paragraph_back =
      deserialize_cached_pdf_paragraph_record(serialize_cached_pdf_paragraph_record_pretty(paragraph));
  ASSERT_TRUE(paragraph_back.ok()) << paragraph_back.error();
  EXPECT_EQ(*paragraph_back, paragraph);

  // Clearing the map before checking the copy shows that the clone's text does not depend on the
  // map entry it came from.
  CachedPageTranslation copy = clone_cached_page_translation(cache.entries.begin()->second);
  cache.entries.clear();
  EXPECT_EQ(copy.translated_text, "T\n2");
  // cachedAt maps to index 7, the same as its position in the eight-element array form. Only the
  // exact camelCase key is recognised.
  EXPECT_EQ(identify_cached_page_translation_field("cachedAt"), 7u);
  EXPECT_EQ(identify_cached_page_translation_field("cached_at"), std::nullopt);
}

}  // namespace
}  // namespace tessary
