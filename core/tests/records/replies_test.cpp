/*
 * Checks the compact JSON written by the reply writers, comparing each result byte for byte with a
 * table of expected texts. Two builders, first_try and after_fallback, supply the fallback traces
 * that most replies embed. trace_text wraps the appending trace serializer so a trace can be
 * compared on its own. The encode_* functions return a new string, while the serialize_* functions
 * append to the caller's string; one case checks this by writing two records into one buffer. A
 * second test parses a trace back through json::parse_value to count its keys and to see when
 * lastError appears.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/value.h"
#include "records/replies.h"

namespace tessary {
namespace {

// Trace of a request answered by the preset it asked for: one attempt, no fallback and no last
// error, so its written form is exactly kFirstTry.
FallbackTrace first_try() {
  return FallbackTrace{.requested_preset_id = "p1",
                       .final_preset_id = "p1",
                       .used_fallback = false,
                       .attempted_preset_ids = {"p1"},
                       .attempt_count = 1};
}

// Trace of a request that failed on p1 and finished on p2. The error is moved into last_error, and
// because it is set the writer adds a lastError key, even when the error is an empty string, as
// TraceKeys checks.
FallbackTrace after_fallback(std::string error) {
  return FallbackTrace{.requested_preset_id = "p1",
                       .final_preset_id = "p2",
                       .used_fallback = true,
                       .attempted_preset_ids = {"p1", "p2"},
                       .attempt_count = 2,
                       .last_error = std::move(error)};
}

// Expected text of first_try(). It is reused as the embedded fallbackTrace in many cases below,
// with the keys in the order the writer emits them.
constexpr std::string_view kFirstTry =
    R"({"requestedPresetId":"p1","finalPresetId":"p1","usedFallback":false,"attemptedPresetIds":["p1"],"attemptCount":1})";

// serialize_fallback_trace appends to out, so starting from an empty string leaves just the trace
// object.
std::string trace_text(const FallbackTrace& trace) {
  std::string out;
  serialize_fallback_trace(out, trace);
  return out;
}

// One table row: a label printed when the comparison fails, a function that builds the text, and
// the exact expected output.
struct WriteCase {
  std::string_view what;
  // A plain function pointer, so every lambda in kWriteCases must capture nothing in order to
  // convert to it.
  std::string (*write)();
  std::string_view expected;
};

// Long expected texts are split across adjacent raw literals only for width. The compiler joins
// them with no whitespace between the pieces, so the expected JSON stays compact.
const WriteCase kWriteCases[] = {
    {"trace answered by the first preset", [] { return trace_text(first_try()); }, kFirstTry},
    {"trace that moved on after an error",
     [] { return trace_text(after_fallback("P1 returned no choices.")); },
     R"({"requestedPresetId":"p1","finalPresetId":"p2","usedFallback":true,"attemptedPresetIds":["p1","p2"],)"
     R"("attemptCount":2,"lastError":"P1 returned no choices."})"},
    {"writers append to what is there",
     [] {
       // Starting the buffer with "[" shows that each writer appends after existing content
       // instead of replacing it.
       std::string out = "[";
       serialize_fallback_trace(out, first_try());
       out.push_back(',');
       // The brace pair builds a sentence translation from a sid and a translation, which is
       // written as {"sid":...,"translation":...}.
       serialize_sentence_translation(out, {"s", "t"});
       return out + "]";
     },
     R"([{"requestedPresetId":"p1","finalPresetId":"p1","usedFallback":false,"attemptedPresetIds":["p1"],"attemptCount":1},)"
     R"({"sid":"s","translation":"t"}])"},
    {"passed preset test",
     [] {
       return encode_preset_test_result_reply(
           {.preset_id = "p", .label = "OpenAI · m", .ok = true, .message = "Short translation test passed."});
     },
     R"({"presetId":"p","label":"OpenAI · m","ok":true,"message":"Short translation test passed."})"},
    {"failed preset test",
     [] {
       // detail is optional, and it appears in the output here only because this case sets it.
       return encode_preset_test_result_reply(
           {.preset_id = "p", .label = "L", .ok = false, .message = "Request failed: 500", .detail = "Request failed: 500"});
     },
     R"({"presetId":"p","label":"L","ok":false,"message":"Request failed: 500","detail":"Request failed: 500"})"},
    {"all presets tested, none given", [] { return encode_preset_test_results_reply({}); }, "[]"},
    {"all presets tested",
     [] {
       // Two default results. Only preset_id is set, so label and message stay empty and ok stays
       // false; they are still written rather than omitted.
       std::vector<PresetTestResult> results(2);
       results[0].preset_id = "a";
       results[1].preset_id = "b";
       // An empty detail counts as present and is written as "detail":"". The first element's
       // unset detail is left out entirely.
       results[1].detail = "";
       return encode_preset_test_results_reply(std::move(results));
     },
     R"([{"presetId":"a","label":"","ok":false,"message":""},{"presetId":"b","label":"","ok":false,"message":"","detail":""}])"},
    {"batch without translations",
     [] { return encode_translation_batch_reply({.fallback_trace = first_try()}); },
     R"({"results":[],"fallbackTrace":{"requestedPresetId":"p1","finalPresetId":"p1","usedFallback":false,"attemptedPresetIds":["p1"],"attemptCount":1}})"},
    {"batch",
     [] {
       // Results are given as sid and translation pairs and written in the given order. The trace
       // keeps lastError "x" after the fallback.
       return encode_translation_batch_reply(
           {.results = {{"a", "A"}, {"b", "B"}}, .fallback_trace = after_fallback("x")});
     },
     R"({"results":[{"sid":"a","translation":"A"},{"sid":"b","translation":"B"}],"fallbackTrace":{"requestedPresetId":"p1",)"
     R"("finalPresetId":"p2","usedFallback":true,"attemptedPresetIds":["p1","p2"],"attemptCount":2,"lastError":"x"}})"},
    {"page from the page cache",
     [] {
       // page and isCached come straight from the record. The embedded trace is written by the
       // same writer that trace_text uses.
       return encode_page_translation_reply(
           {.page = 4, .translated_text = "T", .is_cached = true, .fallback_trace = first_try()});
     },
     R"({"page":4,"translatedText":"T","isCached":true,"fallbackTrace":)"
     R"({"requestedPresetId":"p1","finalPresetId":"p1","usedFallback":false,"attemptedPresetIds":["p1"],"attemptCount":1}})"},
    {"cached page look-up that misses", [] { return encode_cached_page_translation_reply(std::nullopt); }, "null"},
    {"cached page look-up that hits",
     [] { return encode_cached_page_translation_reply(PageTranslationResult{.page = 1, .is_cached = true}); },
     R"({"page":1,"translatedText":"","isCached":true,"fallbackTrace":{"requestedPresetId":"","finalPresetId":"",)"
     R"("usedFallback":false,"attemptedPresetIds":[],"attemptCount":0}})"},
    {"selection",
     [] { return encode_selection_translation_reply({.translation = "S", .fallback_trace = first_try()}); },
     R"({"translation":"S","fallbackTrace":)"
     R"({"requestedPresetId":"p1","finalPresetId":"p1","usedFallback":false,"attemptedPresetIds":["p1"],"attemptCount":1}})"},
    {"word look-up without a pronunciation",
     [] {
       // phonetic is unset, yet its key is still written, as null, rather than dropped.
       // Definitions become pos and meanings pairs.
       return encode_word_lookup_reply({.definitions = {{"n", "a thing"}}, .fallback_trace = first_try()});
     },
     R"({"phonetic":null,"definitions":[{"pos":"n","meanings":"a thing"}],"fallbackTrace":)"
     R"({"requestedPresetId":"p1","finalPresetId":"p1","usedFallback":false,"attemptedPresetIds":["p1"],"attemptCount":1}})"},
    {"word look-up",
     [] { return encode_word_lookup_reply({.phonetic = "/θɪŋ/", .fallback_trace = first_try()}); },
     R"({"phonetic":"/θɪŋ/","definitions":[],"fallbackTrace":)"
     R"({"requestedPresetId":"p1","finalPresetId":"p1","usedFallback":false,"attemptedPresetIds":["p1"],"attemptCount":1}})"},
    {"cached sentences of two pages",
     [] {
       // The second page has no translations and is written with an empty translations array
       // instead of being left out.
       return encode_cached_pdf_page_translations_reply({{.page = 1, .translations = {{"d:p1:a", "A"}}}, {.page = 2}});
     },
     R"([{"page":1,"translations":[{"sid":"d:p1:a","translation":"A"}]},{"page":2,"translations":[]}])"},
    {"cached sentences, no page listed", [] { return encode_cached_pdf_page_translations_reply({}); }, "[]"},
    {"cache summary",
     [] {
       // The largest unsigned 64-bit value, to show that the size is written digit for digit
       // without loss.
       TranslationCacheSummary summary{.total_cache_size_bytes = 18446744073709551615u};
       // 4294967295 is the largest unsigned 32-bit value. The second language is legacy-only with
       // zero pages, so both booleans and a zero count are covered.
       summary.books.push_back({.doc_id = "d", .title = "T", .file_type = "pdf",
                                .languages = {{"fr", 4294967295u, false}, {"de", 0, true}}});
       // A book with no file type writes fileType as null and an empty languages array.
       summary.books.push_back({.doc_id = "e", .title = "U"});
       return encode_translation_cache_summary_reply(std::move(summary));
     },
     R"({"totalCacheSizeBytes":18446744073709551615,"books":[{"docId":"d","title":"T","fileType":"pdf","languages":)"
     R"([{"languageCode":"fr","cachedPageCount":4294967295,"isLegacyOnly":false},{"languageCode":"de","cachedPageCount":0,)"
     R"("isLegacyOnly":true}]},{"docId":"e","title":"U","fileType":null,"languages":[]}]})"},
    {"book summary alone",
     [] {
       std::string out;
       // Writing a book summary on its own gives the same object that appears inside the cache
       // summary's books array.
       serialize_cached_book_summary(out, {.doc_id = "d", .title = "T"});
       return out;
     },
     R"({"docId":"d","title":"T","fileType":null,"languages":[]})"},
    {"language summary alone",
     [] {
       std::string out;
       // A language summary on its own, built positionally from code, page count and the
       // legacy-only flag.
       serialize_cached_language_summary(out, {"fr", 3, false});
       return out;
     },
     R"({"languageCode":"fr","cachedPageCount":3,"isLegacyOnly":false})"},
    {"extraction status, 64-bit count",
     [] { return encode_pdf_extraction_status_reply(18446744073709551615u, true); },
     R"({"cachedPageCount":18446744073709551615,"isComplete":true})"},
    {"extraction status of a total of 0", [] { return encode_pdf_extraction_status_reply(0, false); },
     R"({"cachedPageCount":0,"isComplete":false})"},
    {"key info", [] { return encode_openrouter_key_info_reply(true); }, R"({"exists":true})"},
    {"key info without a key", [] { return encode_openrouter_key_info_reply(false); }, R"({"exists":false})"},
    {"progress event",
     [] {
       std::string out;
       // The progress payload is built positionally from a request id and a message, and is
       // written as requestId followed by message.
       serialize_fallback_progress_payload(out, {"r1", "A failed: timeout. Trying B."});
       return out;
     },
     R"({"requestId":"r1","message":"A failed: timeout. Trying B."})"},
    {"failure event for an empty request id",
     [] {
       std::string out;
       // An empty request id is still written, as an empty string, next to the full trace.
       serialize_fallback_failure_payload(out, {.request_id = "", .trace = after_fallback("E")});
       return out;
     },
     R"({"requestId":"","trace":{"requestedPresetId":"p1","finalPresetId":"p2","usedFallback":true,)"
     R"("attemptedPresetIds":["p1","p2"],"attemptCount":2,"lastError":"E"}})"},
    {"page result alone",
     [] {
       std::string out;
       serialize_page_translation_result(out, {.page = 2, .translated_text = "x", .fallback_trace = first_try()});
       return out;
     },
     R"({"page":2,"translatedText":"x","isCached":false,"fallbackTrace":)"
     R"({"requestedPresetId":"p1","finalPresetId":"p1","usedFallback":false,"attemptedPresetIds":["p1"],"attemptCount":1}})"},
    {"preset test alone",
     [] {
       std::string out;
       serialize_preset_test_result(out, {.preset_id = "p", .ok = true});
       return out;
     },
     R"({"presetId":"p","label":"","ok":true,"message":""})"},
    {"page of cached sentences alone",
     [] {
       std::string out;
       serialize_cached_pdf_page_translations(out, {.page = 9});
       return out;
     },
     R"({"page":9,"translations":[]})"},
    // Only the quotation mark, the backslash and control characters are escaped; one line.
    {"awkward texts",
     [] {
       // The lastError "a\nb" in the nested trace shows that the same escaping applies inside
       // embedded records, not only at the top level.
       return encode_selection_translation_reply(
           {.translation = "\"q\" \\ \b\f\n\r\t \x1f é 漢 / \xF0\x9F\x98\x80", .fallback_trace = after_fallback("a\nb")});
     },
     R"({"translation":"\"q\" \\ \b\f\n\r\t \u001f é 漢 / 😀","fallbackTrace":{"requestedPresetId":"p1",)"
     R"("finalPresetId":"p2","usedFallback":true,"attemptedPresetIds":["p1","p2"],"attemptCount":2,"lastError":"a\nb"}})"},
};

// Every case must match its expected text exactly and must contain no raw newline, so each reply
// fits on one line; c.what names the failing row.
TEST(ReplyRecords, CompactForms) {
  for (const WriteCase& c : kWriteCases) {
    const std::string text = c.write();
    EXPECT_EQ(text, c.expected) << c.what;
    // Escaped newlines come out as a backslash followed by n, so a raw '\n' byte here means a
    // writer emitted an unescaped one.
    EXPECT_EQ(text.find('\n'), std::string::npos) << c.what;
  }
}

TEST(ReplyRecords, TraceKeys) {
  // Parsing the written trace checks that it is well-formed JSON, not just a matching string.
  Result<json::Value> plain = json::parse_value(trace_text(first_try()));
  ASSERT_TRUE(plain.ok()) << plain.error();
  // Five members without an error: requestedPresetId, finalPresetId, usedFallback,
  // attemptedPresetIds and attemptCount. find returns nullptr for a key that is absent.
  EXPECT_EQ(plain->as_object().size(), 5u);
  EXPECT_EQ(plain->find("lastError"), nullptr);

  const std::string failed = trace_text(after_fallback("E"));
  Result<json::Value> with_error = json::parse_value(failed);
  ASSERT_TRUE(with_error.ok()) << with_error.error();
  EXPECT_EQ(with_error->as_object().size(), 6u);
  // ends_with shows that lastError is the last key, written after attemptCount with a leading
  // comma.
  EXPECT_TRUE(failed.ends_with(R"(,"lastError":"E"})")) << failed;

  // An empty error is still an error.
  EXPECT_TRUE(trace_text(after_fallback("")).ends_with(R"(,"lastError":""})"));
}

}  // namespace
}  // namespace tessary
