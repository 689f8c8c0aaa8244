// The shared rules of record forms, on a small record that has one field of each presence.
#include <gtest/gtest.h>

#include "json/record.h"

namespace tessary::json {

// A two-variant enum whose text names are lowercase, so Dark with a capital D is an unknown
// variant.
enum class Shade { Light, Dark };
template <>
struct EnumTraits<Shade> {
  static constexpr EnumName<Shade> kNames[] = {{"light", Shade::Light}, {"dark", Shade::Dark}};
};

// The same two-field record named SettingsLanguage in messages, used here as a nested field and as
// list elements.
struct Lang {
  std::string code;
  std::string label;
};
template <>
struct RecordTraits<Lang> {
  static constexpr std::string_view kName = "SettingsLanguage";
  static constexpr auto kFields = std::tuple{field("code", &Lang::code), field("label", &Lang::label)};
};

// Seven fields, one of each presence. shade, id and list must appear. lang, flag and count take
// these initializers when absent. note is Optional and is written as null when empty.
struct Sample {
  Shade shade = Shade::Light;
  Lang lang = {"system", "Follow system"};
  std::string id;
  bool flag = false;
  uint32_t count = 1;
  std::optional<std::string> note;
  std::vector<Lang> list;
};
// Field order here sets the array-form positions and the order in which the writers emit keys, as
// the written-back text below shows.
template <>
struct RecordTraits<Sample> {
  static constexpr std::string_view kName = "Sample";
  static constexpr auto kFields = std::tuple{
      field("shade", &Sample::shade),
      field("lang", &Sample::lang, Presence::Defaulted),
      field("id", &Sample::id),
      field("flag", &Sample::flag, Presence::Defaulted),
      field("count", &Sample::count, Presence::Defaulted),
      field("note", &Sample::note, Presence::Optional),
      field("list", &Sample::list),
  };
};

// A record whose translation field also answers to further keys, and whose detail field is left
// out of written text when empty.
struct Flex {
  std::string sid;
  std::optional<std::string> translation;
  std::optional<std::string> detail;
};
template <>
struct RecordTraits<Flex> {
  static constexpr std::string_view kName = "Flex";
  // Reading any of translation, text, translated or translated_text fills translation, and a
  // second one counts as a duplicate of translation. detail is OptionalOmitted, so an empty detail
  // is not written, unlike the null written for translation.
  static constexpr auto kFields = std::tuple{
      field("sid", &Flex::sid),
      field("translation", &Flex::translation, Presence::Optional, "text", "translated", "translated_text"),
      field("detail", &Flex::detail, Presence::OptionalOmitted),
  };
};

namespace {

// One input and the message each reader gives; the text reader's message adds a position, while
// the value reader's has none.
struct Case {
  const char* text;
  const char* from_text;   // text reader: "" when it reads
  const char* from_value;  // value reader: "" when it reads
};

// Reads a Sample straight from text and maps success to the empty string.
std::string outcome_of_text(const char* text) {
  Result<Sample> r = read_text<Sample>(text);
  return r.ok() ? "" : r.error();
}

// Parses first, then reads from the value, prefixing any syntax failure with unparsed so it can be
// told apart from a record failure.
std::string outcome_of_value(const char* text) {
  Result<Value> v = parse_value(text);
  if (!v.ok()) return "unparsed: " + v.error();
  Result<Sample> r = read_value<Sample>(*v);
  return r.ok() ? "" : r.error();
}

// The readers differ in a few places. The text reader rejects a duplicate key, but the value
// reader sees only the last one. The text reader reports a bad shade shape or a bad skipped value
// as expected value. The value reader names the type, or the parser's own syntax error. An extra
// array element is trailing characters for text but a length error for values.
TEST(RecordForms, BothReaders) {
  // In array form, the reported length counts the elements read plus the defaulted fields filled
  // in after them, stopping at the first field that is neither present nor defaulted. For
  // ["dark"], shade is read, lang is defaulted and id is missing, giving 2. [] gives 0, and with
  // three elements flag and count are filled in until note stops the count at 5.
  const Case cases[] = {
      {R"({"shade":"dark","id":"x","list":[]})", "", ""},
      {R"({"id":"x","zzz":{"a":[1,2,{"b":null}]},"shade":"dark","list":[]})", "", ""},
      {R"({"id":"x"})", "missing field `shade` at line 1 column 10", "missing field `shade`"},
      {R"({"shade":"dark","id":"a","id":"b","list":[]})", "duplicate field `id` at line 1 column 29", ""},
      {R"({"shade":"dark","id":"a","id"  :"b","list":[]})", "duplicate field `id` at line 1 column 31", ""},
      {R"({"shade":"Dark","id":"x","list":[]})",
       "unknown variant `Dark`, expected `light` or `dark` at line 1 column 15",
       "unknown variant `Dark`, expected `light` or `dark`"},
      {R"({"shade":3})", "expected value at line 1 column 10",
       "invalid type: integer `3`, expected string or map"},
      {R"({"shade":{"dark":null},"id":"x","list":[]})", "", ""},
      {R"({"shade":{"dark":null,"light":null}})", "expected value at line 1 column 21",
       "invalid value: map, expected map with a single key"},
      {R"({"shade":{}})", "expected value at line 1 column 11",
       "invalid value: map, expected map with a single key"},
      {R"({"shade":{"dark":1}})", "invalid type: integer `1`, expected unit at line 1 column 18",
       "invalid type: integer `1`, expected unit"},
      {R"({"shade":"dark","id":"x","list":[],"count":-1})",
       "invalid value: integer `-1`, expected u32 at line 1 column 45",
       "invalid value: integer `-1`, expected u32"},
      {R"({"shade":"dark","id":"x","list":[],"count":2.0})",
       "invalid type: floating point `2.0`, expected u32 at line 1 column 46",
       "invalid type: floating point `2.0`, expected u32"},
      {R"({"shade":"dark","id":"x","list":[],"count":null})",
       "invalid type: null, expected u32 at line 1 column 47", "invalid type: null, expected u32"},
      {R"({"shade":"dark","id":"x","list":[],"flag":1})",
       "invalid type: integer `1`, expected a boolean at line 1 column 43",
       "invalid type: integer `1`, expected a boolean"},
      {R"({"shade":"dark","id":"x","list":[{"code":"en"}]})",
       "missing field `label` at line 1 column 46", "missing field `label`"},
      {R"({"shade":"dark","id":"x","list":{}})",
       "invalid type: map, expected a sequence at line 1 column 32",
       "invalid type: map, expected a sequence"},
      {R"({"shade":"dark","id":"x","list":[],"zzz":[1,]})", "expected value at line 1 column 45",
       "unparsed: trailing comma at line 1 column 45"},
      // The value reader reports the first bad member in ascending key order.
      {R"({"shade":"bad","id":5,"list":[]})",
       "unknown variant `bad`, expected `light` or `dark` at line 1 column 14",
       "invalid type: integer `5`, expected a string"},
      {"5", "invalid type: integer `5`, expected struct Sample at line 1 column 1",
       "invalid type: integer `5`, expected struct Sample"},
      {R"("x")", "invalid type: string \"x\", expected struct Sample at line 1 column 3",
       "invalid type: string \"x\", expected struct Sample"},
      // Array forms: defaulted fields may be left off the end, others may not.
      {"[]", "invalid length 0, expected struct Sample with 7 elements at line 1 column 2",
       "invalid length 0, expected struct Sample with 7 elements"},
      {R"(["dark"])", "invalid length 2, expected struct Sample with 7 elements at line 1 column 8",
       "invalid length 2, expected struct Sample with 7 elements"},
      {R"(["dark",["en","English"],"x"])",
       "invalid length 5, expected struct Sample with 7 elements at line 1 column 29",
       "invalid length 5, expected struct Sample with 7 elements"},
      {R"(["dark",["en","English"],"x",true,2,null,[]])", "", ""},
      {R"(["dark",["en","English"],"x",true,2,null,[],1])", "trailing characters at line 1 column 45",
       "invalid length 8, expected fewer elements in array"},
      {R"(["dark",["en","English"],"x",true,2,null,[],])", "trailing comma at line 1 column 45",
       "unparsed: trailing comma at line 1 column 45"},
      {R"(["dark",["en"],"x",true,2,null,[]])",
       "invalid length 1, expected struct SettingsLanguage with 2 elements at line 1 column 14",
       "invalid length 1, expected struct SettingsLanguage with 2 elements"},
      {R"(["dark",["en","English","x"],"x",true,2,null,[]])", "trailing characters at line 1 column 25",
       "invalid length 3, expected fewer elements in array"},
  };
  // Every row goes through both readers, and the failure text names which reader disagreed.
  for (const Case& c : cases) {
    EXPECT_EQ(outcome_of_text(c.text), c.from_text) << "text reader, input: " << c.text;
    EXPECT_EQ(outcome_of_value(c.text), c.from_value) << "value reader, input: " << c.text;
  }
}

// An unknown key is skipped, a list element reads from its array form, and shade reads from its
// single-key map form. When written back, absent defaulted fields take their initializer values
// and the empty note appears as null. Nested records come out in object form.
TEST(RecordForms, DefaultsUnknownKeysAndWritingBack) {
  Result<Sample> r = read_text<Sample>(R"({"zzz":1,"list":[["en","English"]],"id":"x","shade":{"dark":null}})");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(write_compact(*r),
            R"({"shade":"dark","lang":{"code":"system","label":"Follow system"},"id":"x","flag":false,)"
            R"("count":1,"note":null,"list":[{"code":"en","label":"English"}]})");
  EXPECT_EQ(write_pretty(*r),
            "{\n  \"shade\": \"dark\",\n  \"lang\": {\n    \"code\": \"system\",\n    \"label\": \"Follow system\"\n"
            "  },\n  \"id\": \"x\",\n  \"flag\": false,\n  \"count\": 1,\n  \"note\": null,\n  \"list\": [\n"
            "    {\n      \"code\": \"en\",\n      \"label\": \"English\"\n    }\n  ]\n}");
  // The text reader rejects this repeated id, but parsing first already kept only the last one, so
  // the value reader accepts it.
  Result<Value> v = parse_value(R"({"shade":"dark","id":"a","id":"b","list":[]})");
  EXPECT_EQ(read_value<Sample>(*v)->id, "b");  // an argument keeps the last of a repeated key
}

// Whole lists of Flex are read so the messages show element positions. A second key feeding
// translation is a duplicate, and an unknown note key is skipped. The array form needs all three
// elements, since none is defaulted. A top-level map where the list belongs is reported at column
// 0.
TEST(RecordForms, FurtherKeysFeedOneFieldAndCountAsDuplicates) {
  using List = std::vector<Flex>;
  const std::pair<const char*, const char*> cases[] = {
      {R"([{"sid":"a","text":"Hi"}])", ""},
      {R"([{"sid":"a","translated_text":"Hi","note":"x"}])", ""},
      {R"([{"sid":"a"}])", ""},
      {R"([["a","Hi",null]])", ""},
      {R"([{"sid":"a","text":null,"translated":"Hi"}])", "duplicate field `translation` at line 1 column 36"},
      {R"([{"sid":1}])", "invalid type: integer `1`, expected a string at line 1 column 9"},
      {R"([["a"]])", "invalid length 1, expected struct Flex with 3 elements at line 1 column 6"},
      {R"({"sid":"a"})", "invalid type: map, expected a sequence at line 1 column 0"},
  };
  for (const auto& [text, message] : cases) {
    Result<List> r = read_text<List>(text);
    EXPECT_EQ(r.ok() ? "" : r.error(), message) << text;
  }
  // With both optional fields empty, translation is written as null and detail is left out; once
  // detail holds even an empty string, it is written.
  Flex f{"a", std::nullopt, std::nullopt};
  EXPECT_EQ(write_compact(f), R"({"sid":"a","translation":null})");
  f.detail = "";
  EXPECT_EQ(write_compact(f), R"({"sid":"a","translation":null,"detail":""})");
}

TEST(RecordForms, EmptyAndBlankTexts) {
  EXPECT_EQ(read_text<Sample>("").error(), "EOF while parsing a value at line 1 column 0");
  EXPECT_EQ(read_text<Sample>(" \n ").error(), "EOF while parsing a value at line 2 column 1");
  EXPECT_EQ(write_pretty(std::vector<Lang>{}), "[]");
}

// Three names are listed after the words one of, while a single name is quoted alone, and an empty
// variant still shows as empty backticks.
TEST(RecordForms, UnknownVariantListsEveryName) {
  std::vector<std::string_view> three = {"system", "light", "dark"};
  EXPECT_EQ(unknown_variant_message("Dark", three),
            "unknown variant `Dark`, expected one of `system`, `light`, `dark`");
  std::vector<std::string_view> one = {"only"};
  EXPECT_EQ(unknown_variant_message("", one), "unknown variant ``, expected `only`");
}

}  // namespace
}  // namespace tessary::json
