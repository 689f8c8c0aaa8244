// The object-form and array-form value readers given a value of the other form, or of no
// record form at all: the wrong-type message, never an exception.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "json/record.h"
#include "json/value.h"

namespace tessary::json {
namespace {

// A two-string record whose traits below give it the name SettingsLanguage, the name that every
// expected message here ends with.
struct Pair {
  std::string code;
  std::string label;
};

}  // namespace

// Declares the record's name and its field order, code then label; the array form
// `["en","English"]` is read in this same order.
template <>
struct RecordTraits<Pair> {
  static constexpr std::string_view kName = "SettingsLanguage";
  static constexpr auto kFields = std::tuple{field("code", &Pair::code), field("label", &Pair::label)};
};

namespace {

struct FormCase {
  std::string_view argument;
  std::string_view object_reader;
  std::string_view array_reader;
};

// Each row gives an input and the message each reader must return, where an empty string means the
// read succeeds. An array suits only the array reader and an object only the object reader, while
// a number or null suits neither.
constexpr FormCase kCases[] = {
    {R"(["en","English"])", "invalid type: sequence, expected struct SettingsLanguage", ""},
    {R"({"code":"en","label":"English"})", "", "invalid type: map, expected struct SettingsLanguage"},
    {R"(5)", "invalid type: integer `5`, expected struct SettingsLanguage",
     "invalid type: integer `5`, expected struct SettingsLanguage"},
    {R"(null)", "invalid type: null, expected struct SettingsLanguage",
     "invalid type: null, expected struct SettingsLanguage"},
};

TEST(FormReaders, OtherFormsAreOfTheWrongType) {
  for (const FormCase& c : kCases) {
    // Parsing must succeed for every row, so any failure below comes from the form readers rather
    // than the syntax reader.
    Result<Value> value = parse_value(c.argument);
    ASSERT_TRUE(value.ok()) << value.error();
    // Both readers take the same parsed value, and their messages carry no line and column.
    Result<Pair> object = read_object_value<Pair>(*value);
    Result<Pair> array = read_array_value<Pair>(*value);
    // Mapping success to the empty string lets one comparison check either outcome, and streaming
    // the argument names the failing row.
    EXPECT_EQ(object.ok() ? "" : object.error(), c.object_reader) << c.argument;
    EXPECT_EQ(array.ok() ? "" : array.error(), c.array_reader) << c.argument;
  }
}

}  // namespace
}  // namespace tessary::json
