// Number forms of the data files and replies: shortest round-trip digits in the field's width.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "json/number_format.h"

namespace tessary::json {
namespace {

TEST(NumberFormat, Doubles) {
  // NaN and both infinities have no numeric form and are written as null.
  const std::pair<double, const char*> cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {3.0, "3.0"},
      {0.1, "0.1"},
      {123.456, "123.456"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e16"},
      {12345678901234567.0, "1.2345678901234568e16"},
      {1.2345678901234568e29, "1.2345678901234568e29"},
      {0.00001, "0.00001"},
      {0.000015, "0.000015"},
      {0.000001, "1e-6"},
      {1e-7, "1e-7"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e308"},
      {-2.5, "-2.5"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& [value, text] : cases) {
    std::string out;
    append_f64(out, value);
    EXPECT_EQ(out, text) << "value " << value;
  }
}

// Floats take the shortest digits that round-trip as float, so 100/3 and a third times 100, two
// different floats, print as 33.333332 and 33.333336. Exponent form starts at 1e13 and below 1e-6,
// where for doubles it starts at 1e16 and below 1e-5.
TEST(NumberFormat, FloatsInTheirOwnWidth) {
  const std::pair<float, const char*> cases[] = {
      {0.1f, "0.1"},
      {(1.0f / 3.0f) * 100.0f, "33.333336"},
      {100.0f / 3.0f, "33.333332"},
      {3.0f, "3.0"},
      {50.0f, "50.0"},
      {16777216.0f, "16777216.0"},
      {1e12f, "1000000000000.0"},
      {1e13f, "1e13"},
      {0.000001f, "0.000001"},
      {1e-7f, "1e-7"},
      {std::numeric_limits<float>::quiet_NaN(), "null"},
  };
  for (const auto& [value, text] : cases) {
    std::string out;
    append_f32(out, value);
    EXPECT_EQ(out, text) << "value " << value;
  }
}

// The extremes of both 64-bit widths are written in full digits, with no exponent and no lost
// sign.
TEST(NumberFormat, Integers) {
  std::string out;
  append_u64(out, 18446744073709551615u);
  out.push_back(' ');
  append_i64(out, INT64_MIN);
  EXPECT_EQ(out, "18446744073709551615 -9223372036854775808");
}

}  // namespace
}  // namespace tessary::json
