// The text reader's syntax messages, with the positions the data-file errors promise.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "json/value.h"

namespace tessary::json {
namespace {

// One malformed input and the exact message the reader returns, including its line and column.
struct SyntaxCase {
  std::string text;
  std::string message;
};

// Printing only the text makes gtest show a failing parameter as its input.
std::ostream& operator<<(std::ostream& os, const SyntaxCase& c) { return os << c.text; }

class ReaderErrors : public ::testing::TestWithParam<SyntaxCase> {};

// Every input must fail, and the message is compared whole, so both the wording and the position
// count.
TEST_P(ReaderErrors, ReportsMessageAndPosition) {
  const SyntaxCase& c = GetParam();
  Result<Value> v = parse_value(c.text);
  ASSERT_FALSE(v.ok()) << "input: " << c.text;
  EXPECT_EQ(v.error(), c.message) << "input: " << c.text;
}

const SyntaxCase kSyntaxCases[] = {
    {"", "EOF while parsing a value at line 1 column 0"},
    {"   ", "EOF while parsing a value at line 1 column 3"},
    {"[1,2", "EOF while parsing a list at line 1 column 4"},
    {"[", "EOF while parsing a list at line 1 column 1"},
    {"{", "EOF while parsing an object at line 1 column 1"},
    {R"({"a")", "EOF while parsing an object at line 1 column 4"},
    {R"({"a":)", "EOF while parsing a value at line 1 column 5"},
    {R"({"a" 1})", "expected `:` at line 1 column 6"},
    {"[1 2]", "expected `,` or `]` at line 1 column 4"},
    {R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8"},
    {"tru", "EOF while parsing a value at line 1 column 3"},
    {"trux", "expected ident at line 1 column 4"},
    {"nul", "EOF while parsing a value at line 1 column 3"},
    {"[1,]", "trailing comma at line 1 column 4"},
    {R"({"a":1,})", "trailing comma at line 1 column 8"},
    {"1 2", "trailing characters at line 1 column 3"},
    {"{}x", "trailing characters at line 1 column 3"},
    {R"("abc)", "EOF while parsing a string at line 1 column 4"},
    {R"("\x")", "invalid escape at line 1 column 3"},
    {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
    {"01", "invalid number at line 1 column 2"},
    {"-x", "invalid number at line 1 column 2"},
    {"1.x", "invalid number at line 1 column 3"},
    {"[1e]", "invalid number at line 1 column 4"},
    {"1e400", "number out of range at line 1 column 5"},
    {"-1e400", "number out of range at line 1 column 6"},
    {"+1", "expected value at line 1 column 1"},
    {".5", "expected value at line 1 column 1"},
    {"[1,\n  x]", "expected value at line 2 column 3"},
    {"{1:2}", "key must be a string at line 1 column 2"},
    {R"("\ud800")", "unexpected end of hex escape at line 1 column 8"},
    {R"("\udc00")", "lone leading surrogate in hex escape at line 1 column 7"},
    {R"("\ud800\u0041")", "lone leading surrogate in hex escape at line 1 column 13"},
    {R"("\u12")", "EOF while parsing a string at line 1 column 6"},
    {R"("\u12G4")", "invalid escape at line 1 column 7"},
    {std::string(128, '['), "recursion limit exceeded at line 1 column 128"},
};

// Runs ReportsMessageAndPosition once for each row of kSyntaxCases.
INSTANTIATE_TEST_SUITE_P(Syntax, ReaderErrors, ::testing::ValuesIn(kSyntaxCases));

// 127 nested arrays or objects parse, while the 128-bracket row above fails at its last bracket,
// so the limit lies exactly between the two.
TEST(Reader, NestsExactly127Levels) {
  const std::string deep = std::string(127, '[') + std::string(127, ']');
  EXPECT_TRUE(parse_value(deep).ok());
  // Builds 127 objects, each holding the next one under key a, with the number 1 at the bottom.
  const std::string objects = [] {
    std::string s;
    for (int i = 0; i < 127; ++i) s += R"({"a":)";
    s += "1";
    for (int i = 0; i < 127; ++i) s += "}";
    return s;
  }();
  EXPECT_TRUE(parse_value(objects).ok());
}

// Short escapes decode to their single characters, and a surrogate pair joins into one four-byte
// UTF-8 character. Raw multibyte text passes through unchanged.
TEST(Reader, DecodesEscapesAndKeepsUnicode) {
  Result<Value> v = parse_value(R"(["a\"b\\c\/\b\f\n\r\t", "\u00e9\ud83d\ude00", "日本語"])");
  ASSERT_TRUE(v.ok()) << v.error();
  const auto& items = v->as_array();
  EXPECT_EQ(items[0].as_string(), "a\"b\\c/\b\f\n\r\t");
  // The escaped é becomes two UTF-8 bytes, and the surrogate pair becomes one four-byte sequence
  // rather than two three-byte halves.
  EXPECT_EQ(items[1].as_string(), "\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(items[2].as_string(), "日本語");
}

// The expected result of reading one number: the kind of value it lands in and its value.
struct NumberCase {
  std::string text;
  Value::Type type;
  double value;  // compared in the number's own type
};

// Non-negative integers read as Unsigned and negative ones as Signed. Anything with a fraction or
// exponent, or beyond 64 bits, reads as Float. -0 is Float so that its sign survives, and 1e-400
// underflows to 0.0 instead of giving the out-of-range error that 1e400 gives. A 0 in an integer
// row means the value is not compared in the loop.
TEST(Reader, NumberModel) {
  const NumberCase cases[] = {
      {"0", Value::Type::Unsigned, 0},
      {"7", Value::Type::Unsigned, 7},
      {"18446744073709551615", Value::Type::Unsigned, 0},
      {"18446744073709551616", Value::Type::Float, 18446744073709551616.0},
      {"-1", Value::Type::Signed, -1},
      {"-9223372036854775808", Value::Type::Signed, 0},
      {"-9223372036854775809", Value::Type::Float, -9223372036854775809.0},
      {"-0", Value::Type::Float, -0.0},
      {"2.0", Value::Type::Float, 2.0},
      {"1e3", Value::Type::Float, 1000.0},
      {"1E-2", Value::Type::Float, 0.01},
      {"1e-400", Value::Type::Float, 0.0},
  };
  for (const NumberCase& c : cases) {
    Result<Value> v = parse_value(c.text);
    ASSERT_TRUE(v.ok()) << c.text << ": " << v.error();
    ASSERT_EQ(v->type(), c.type) << c.text;
    if (c.type == Value::Type::Float) EXPECT_EQ(v->as_float(), c.value) << c.text;
    if (c.type == Value::Type::Signed && c.value != 0) EXPECT_EQ(v->as_signed(), c.value) << c.text;
  }
  // The two integer extremes skipped in the loop are compared here in their own types, since a
  // double cannot hold them exactly.
  EXPECT_EQ(parse_value("18446744073709551615")->as_unsigned(), UINT64_MAX);
  EXPECT_EQ(parse_value("-9223372036854775808")->as_signed(), INT64_MIN);
  EXPECT_TRUE(std::signbit(parse_value("-0")->as_float()));
}

// Members are stored sorted by key in byte order, so A comes before a. A repeated key keeps its
// last value, leaving three members with b holding 3.
TEST(Reader, ObjectsKeepSortedKeysAndTheLastDuplicate) {
  Result<Value> v = parse_value(R"({"b":1,"a":2,"b":3,"A":4})");
  ASSERT_TRUE(v.ok()) << v.error();
  const auto& members = v->as_object();
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[0].first, "A");
  EXPECT_EQ(members[1].first, "a");
  EXPECT_EQ(members[2].first, "b");
  // find returns a null pointer for an absent key.
  EXPECT_EQ(v->find("b")->as_unsigned(), 3u);
  EXPECT_EQ(v->find("c"), nullptr);
}

// unexpected names a value the way type messages quote it. Numbers appear in their written form,
// so -0 shows as -0.0. Strings are escaped, with NUL as \0 and other control characters in braced
// hex. Containers are named only by their kind.
TEST(Reader, FoundValueWords) {
  const std::pair<std::string, std::string> cases[] = {
      {"null", "null"},
      {"true", "boolean `true`"},
      {"false", "boolean `false`"},
      {"5", "integer `5`"},
      {"-1", "integer `-1`"},
      {"2.0", "floating point `2.0`"},
      {"1e16", "floating point `1e16`"},
      {"-0", "floating point `-0.0`"},
      {R"("a\"\\\n\r\t\u0000\u001b é")", R"(string "a\"\\\n\r\t\0\u{1b} é")"},
      {"[]", "sequence"},
      {"{}", "map"},
  };
  for (const auto& [text, word] : cases) {
    Result<Value> v = parse_value(text);
    ASSERT_TRUE(v.ok()) << text;
    EXPECT_EQ(v->unexpected(), word) << text;
  }
}

// skip_value builds nothing yet keeps the same nesting limit: a run of 100000 brackets stops at
// the 128th with the reader's usual message.
TEST(Reader, SkipsUnknownValuesWithoutRecursionLimitsOnTheStack) {
  // A value too deep for the limit fails cleanly even where it is skipped.
  TextReader r(std::string(100000, '['));
  EXPECT_FALSE(r.skip_value());
  EXPECT_EQ(r.error_message(), "recursion limit exceeded at line 1 column 128");

  // A mixed value with nested containers, an escaped quote and trailing whitespace is skipped
  // whole, and end_document then accepts what is left.
  TextReader ok(R"({"a":[1,{"b":"c\"d"},-2.5e3,true,null]} )");
  EXPECT_TRUE(ok.skip_value());
  EXPECT_TRUE(ok.end_document());
}

// Each pass pushes into the last element, giving a chain of a million nested arrays, far deeper
// than the reader's limit allows.
TEST(Reader, DeepValuesAreFreedWithoutRecursion) {
  // Built by hand, deeper than any parser would allow: destruction must not recurse.
  Value root = Value(Value::Array{});
  Value* cursor = &root;
  for (int i = 0; i < 1'000'000; ++i) {
    cursor->as_array().push_back(Value(Value::Array{}));
    cursor = &cursor->as_array().back();
  }
  // Assigning an empty value releases the chain, and the test passes simply by returning without
  // exhausting the stack.
  root = Value();  // frees the whole chain
  SUCCEED();
}

}  // namespace
}  // namespace tessary::json
