/*
 * Checks how the command argument records are read from an already parsed JSON value and written
 * back as compact JSON. Each probe binds a record type to its object and array readers and passes
 * no text reader, so every table row runs as Way::Value. The generic probes cover the list and
 * optional forms. run_cases sends each input through the probe's reader and compares either the
 * written-back JSON (kReads) or the exact error text (kFails). A second test checks the sentence
 * writer's list form, its escaping, and its form that appends one record to an existing string.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "record_cases.h"
#include "records/arguments.h"

namespace tessary {
namespace {

using testing::kFails;
using testing::kReads;
using testing::ReadCase;
using testing::Way;

// The object reader matches keys by name and the array reader matches by position. No field's
// content is checked, so ["fr","French"] reads "fr" as the label. Objects are always written back
// label first, then code, whatever the input order.
constexpr auto kLanguage = testing::probe<TargetLanguage, nullptr, &target_language_from_object,
                                          &target_language_from_array>;
// Only presence and string type are checked, so an empty sid and empty text are accepted and
// written back unchanged.
constexpr auto kSentence = testing::probe<TranslateSentence, nullptr, &translate_sentence_from_object,
                                          &translate_sentence_from_array>;
// page accepts exactly 0 to 4294967295. Negatives and larger integers fail as invalid values. Any
// float fails as a type error, even 2.0, and 1e3 is reported as 1000.0. A numeric string such as
// "5" also fails.
constexpr auto kPageLookup = testing::probe<PageCacheLookupInput, nullptr, &page_cache_lookup_input_from_object,
                                            &page_cache_lookup_input_from_array>;
// Each element of paragraphs is read with the TranslateSentence readers, so elements may mix array
// and object forms. An object given for the whole field fails with "expected a sequence", and one
// bad element fails the whole record.
constexpr auto kPdfLookup =
    testing::probe<CachedPdfPageLookupInput, nullptr, &cached_pdf_page_lookup_input_from_object,
                   &cached_pdf_page_lookup_input_from_array>;
// The list arguments of the commands.
constexpr auto kSentences = testing::generic_probe<std::vector<TranslateSentence>>;
// Each list element goes through the same record readers, which is why an array element and an
// object element can sit in one list.
constexpr auto kPageLookups = testing::generic_probe<std::vector<PageCacheLookupInput>>;
// The preset tests take the target language as optional: null means absent.
constexpr auto kOptionalLanguage = testing::generic_probe<std::optional<TargetLanguage>>;

// Each row holds the probe, the reader route, the input JSON, whether it must read, and then
// either its expected written form or its expected error message.
const ReadCase kArgumentCases[] = {
    // Key order does not matter; positions are not validated; extra keys are ignored.
    {kLanguage, Way::Value, R"({"code":"fr","label":"French"})", kReads, R"({"label":"French","code":"fr"})"},
    {kLanguage, Way::Value, R"(["French","fr"])", kReads, R"({"label":"French","code":"fr"})"},
    {kLanguage, Way::Value, R"(["fr","French"])", kReads, R"({"label":"fr","code":"French"})"},
    {kLanguage, Way::Value, R"({"label":"French","code":"fr","extra":true})", kReads, R"({"label":"French","code":"fr"})"},
    {kLanguage, Way::Value, R"({})", kFails, "missing field `label`"},
    {kLanguage, Way::Value, R"({"label":"French"})", kFails, "missing field `code`"},
    {kLanguage, Way::Value, R"({"code":"fr"})", kFails, "missing field `label`"},
    {kLanguage, Way::Value, R"({"label":null,"code":"fr"})", kFails, "invalid type: null, expected a string"},
    // Several bad members: the smallest key is reported.
    {kLanguage, Way::Value, R"({"label":1,"code":2})", kFails, "invalid type: integer `2`, expected a string"},
    {kLanguage, Way::Value, R"([])", kFails, "invalid length 0, expected struct TargetLanguage with 2 elements"},
    {kLanguage, Way::Value, R"(["French"])", kFails, "invalid length 1, expected struct TargetLanguage with 2 elements"},
    {kLanguage, Way::Value, R"(["French","fr","x"])", kFails, "invalid length 3, expected fewer elements in array"},
    {kLanguage, Way::Value, R"([5])", kFails, "invalid type: integer `5`, expected a string"},
    // The first two elements are read before the length is compared.
    {kLanguage, Way::Value, R"(["French",5,"x"])", kFails, "invalid type: integer `5`, expected a string"},
    {kLanguage, Way::Value, R"(5)", kFails, "invalid type: integer `5`, expected struct TargetLanguage"},
    {kLanguage, Way::Value, R"(null)", kFails, "invalid type: null, expected struct TargetLanguage"},
    {kLanguage, Way::Value, R"("fr")", kFails, "invalid type: string \"fr\", expected struct TargetLanguage"},
    {kOptionalLanguage, Way::Value, R"(null)", kReads, "null"},
    {kOptionalLanguage, Way::Value, R"(["French","fr"])", kReads, R"({"label":"French","code":"fr"})"},
    {kOptionalLanguage, Way::Value, R"(false)", kFails, "invalid type: boolean `false`, expected struct TargetLanguage"},

    {kSentence, Way::Value, R"({"sid":"","text":""})", kReads, R"({"sid":"","text":""})"},
    {kSentence, Way::Value, R"({"text":"A."})", kFails, "missing field `sid`"},
    {kSentence, Way::Value, R"({"sid":"epub:1"})", kFails, "missing field `text`"},
    {kSentence, Way::Value, R"(["epub:1"])", kFails, "invalid length 1, expected struct TranslateSentence with 2 elements"},
    {kSentence, Way::Value, R"(false)", kFails, "invalid type: boolean `false`, expected struct TranslateSentence"},

    {kPageLookup, Way::Value, R"({"page":4294967295,"displayText":"x"})", kReads, R"({"page":4294967295,"displayText":"x"})"},
    {kPageLookup, Way::Value, R"({"page":-1,"displayText":"x"})", kFails, "invalid value: integer `-1`, expected u32"},
    {kPageLookup, Way::Value, R"({"page":4294967296,"displayText":"x"})", kFails,
     "invalid value: integer `4294967296`, expected u32"},
    {kPageLookup, Way::Value, R"({"page":2.0,"displayText":"x"})", kFails, "invalid type: floating point `2.0`, expected u32"},
    {kPageLookup, Way::Value, R"({"page":1e3,"displayText":"x"})", kFails,
     "invalid type: floating point `1000.0`, expected u32"},
    {kPageLookup, Way::Value, R"({"page":"5","displayText":"x"})", kFails, "invalid type: string \"5\", expected u32"},
    {kPageLookup, Way::Value, R"({"displayText":"x"})", kFails, "missing field `page`"},
    {kPageLookup, Way::Value, R"({"page":1})", kFails, "missing field `displayText`"},
    {kPageLookup, Way::Value, R"([7,"x"])", kReads, R"({"page":7,"displayText":"x"})"},
    {kPageLookup, Way::Value, R"([])", kFails, "invalid length 0, expected struct PageCacheLookupInput with 2 elements"},

    {kPdfLookup, Way::Value, R"({"page":3,"paragraphs":[]})", kReads, R"({"page":3,"paragraphs":[]})"},
    {kPdfLookup, Way::Value, R"({"page":3,"paragraphs":{}})", kFails, "invalid type: map, expected a sequence"},
    {kPdfLookup, Way::Value, R"({"page":3,"paragraphs":[7]})", kFails,
     "invalid type: integer `7`, expected struct TranslateSentence"},
    {kPdfLookup, Way::Value, R"({"page":3,"paragraphs":[["epub:1","A."],{"sid":"epub:2","text":"B."}]})", kReads,
     R"({"page":3,"paragraphs":[{"sid":"epub:1","text":"A."},{"sid":"epub:2","text":"B."}]})"},
    {kPdfLookup, Way::Value, R"({"page":3,"paragraphs":[["epub:1","A."],{"sid":"epub:2"}]})", kFails,
     "missing field `text`"},
    {kPdfLookup, Way::Value, R"({"page":3})", kFails, "missing field `paragraphs`"},
    {kPdfLookup, Way::Value, R"([3])", kFails, "invalid length 1, expected struct CachedPdfPageLookupInput with 2 elements"},
    {kPdfLookup, Way::Value, R"([])", kFails, "invalid length 0, expected struct CachedPdfPageLookupInput with 2 elements"},
    {kPdfLookup, Way::Value, R"("p")", kFails, "invalid type: string \"p\", expected struct CachedPdfPageLookupInput"},

    // Lists: an array, read in order; the first bad element fails the whole list.
    {kSentences, Way::Value, R"([])", kReads, "[]"},
    {kSentences, Way::Value, R"({"sid":"a","text":"b"})", kFails, "invalid type: map, expected a sequence"},
    {kSentences, Way::Value, R"([["a","b"],null,5])", kFails, "invalid type: null, expected struct TranslateSentence"},
    {kPageLookups, Way::Value, R"([[1,"x"],{"page":2,"displayText":"y"}])", kReads,
     R"([{"page":1,"displayText":"x"},{"page":2,"displayText":"y"}])"},
    {kPageLookups, Way::Value, R"(null)", kFails, "invalid type: null, expected a sequence"},
};

// Every row in the table must produce exactly its expected output or message.
TEST(ArgumentRecords, ReadFromTheParsedArgument) { testing::run_cases(kArgumentCases); }

// serialize_translate_sentence has two forms. Given a vector, it returns the whole JSON array, and
// an empty vector gives "[]". Given a string and one record, it appends that record to the string.
TEST(ArgumentRecords, SentencesAsPromptInput) {
  const std::vector<TranslateSentence> two = {{"epub:3", "A."}, {"epub:4", "B."}};
  EXPECT_EQ(serialize_translate_sentence(two), R"([{"sid":"epub:3","text":"A."},{"sid":"epub:4","text":"B."}])");
  EXPECT_EQ(serialize_translate_sentence(std::vector<TranslateSentence>{}), "[]");
  const std::vector<TranslateSentence> awkward = {{"d:p1:0", "He said \"hi\"\n\tback\\slash \x01 é/"}};
  EXPECT_EQ(serialize_translate_sentence(awkward),
            R"([{"sid":"d:p1:0","text":"He said \"hi\"\n\tback\\slash \u0001 é/"}])");
  // The prefix must survive in the result, which proves this form appends rather than replaces.
  std::string out = "Input JSON: ";
  serialize_translate_sentence(out, two[0]);
  EXPECT_EQ(out, R"(Input JSON: {"sid":"epub:3","text":"A."})");
}

}  // namespace
}  // namespace tessary
