// The compact and pretty writers: escaping, indentation and empty containers.
#include <gtest/gtest.h>

#include "json/writer.h"

namespace tessary::json {
namespace {

TEST(Writer, EscapesOnlyQuotesBackslashesAndControlCharacters) {
  std::string out;
  append_quoted(out, "a\"b\\c\n\t\r\b\f\x01\x1f\x7f/é日");
  EXPECT_EQ(out, "\"a\\\"b\\\\c\\n\\t\\r\\b\\f\\u0001\\u001f\x7f/é日\"");
  // Long runs take the vectorised path; the escape must land at the right place.
  std::string long_text(40, 'x');
  long_text[33] = '"';
  out.clear();
  append_quoted(out, long_text);
  EXPECT_EQ(out, "\"" + std::string(33, 'x') + "\\\"" + std::string(6, 'x') + "\"");
}

// Drives either writer through the same calls. The flag given to key and element marks the first
// item in its container. The flag given to end_object and end_array marks an empty container.
template <class W>
std::string sample() {
  std::string out;
  W w(out);
  w.begin_object();
  w.key("list", true);
  w.begin_array();
  w.element(true);
  w.u64(1);
  w.element(false);
  w.begin_object();
  w.end_object(true);
  w.element(false);
  w.begin_array();
  w.end_array(true);
  w.end_array(false);
  w.key("f", false);
  w.f32(0.1f);
  w.key("t", false);
  w.timestamp(Timestamp{1'740'816'309, 120'000'000});
  w.end_object(false);
  return out;
}

TEST(Writer, CompactHasNoWhitespace) {
  EXPECT_EQ(sample<CompactWriter>(), R"({"list":[1,{},[]],"f":0.1,"t":"2025-03-01T08:05:09.120Z"})");
}

// Empty containers stay on one line as {} and [], and the output has no final newline.
TEST(Writer, PrettyIndentsTwoSpacesAndEndsWithoutLineBreak) {
  EXPECT_EQ(sample<PrettyWriter>(),
            "{\n"
            "  \"list\": [\n"
            "    1,\n"
            "    {},\n"
            "    []\n"
            "  ],\n"
            "  \"f\": 0.1,\n"
            "  \"t\": \"2025-03-01T08:05:09.120Z\"\n"
            "}");
}

}  // namespace
}  // namespace tessary::json
