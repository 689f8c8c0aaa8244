// RFC 3339 instants: the written form and every date message of the reader.
#include <gtest/gtest.h>

#include "json/timestamp.h"

namespace tessary {
namespace {

// A fraction is written only when nanos is nonzero, in groups of three digits: 120 ms gives .120,
// 1000 ns gives .000001, and 1 ns needs all nine digits. Negative seconds fall before the epoch,
// and years past 9999 get a leading plus sign.
TEST(Timestamp, WritesFractionOnlyWhenNeeded) {
  const int64_t base = 1'740'816'309;  // 2025-03-01T08:05:09Z
  const std::pair<Timestamp, const char*> cases[] = {
      {{0, 0}, "1970-01-01T00:00:00Z"},
      {{base, 0}, "2025-03-01T08:05:09Z"},
      {{base, 120'000'000}, "2025-03-01T08:05:09.120Z"},
      {{base, 500'000'000}, "2025-03-01T08:05:09.500Z"},
      {{base, 1'000}, "2025-03-01T08:05:09.000001Z"},
      {{base, 1}, "2025-03-01T08:05:09.000000001Z"},
      {{-1, 0}, "1969-12-31T23:59:59Z"},
      {{253'402'300'800, 0}, "+10000-01-01T00:00:00Z"},
  };
  for (const auto& [t, text] : cases) EXPECT_EQ(format_timestamp(t), text);
}

// Offsets of either sign, with or without a colon, are turned into UTC, and Z, UTC and a space
// separator are accepted in any letter case. Digits past the ninth are cut, not rounded, and a
// leap second written as 60 is kept. An offset can move the instant into the previous year.
TEST(Timestamp, ReadsAnyOffsetIntoUtc) {
  const std::pair<const char*, const char*> cases[] = {
      {"2025-01-01T10:00:00+02:00", "2025-01-01T08:00:00Z"},
      {"2025-01-01T10:00:00+0200", "2025-01-01T08:00:00Z"},
      {"2025-01-01T10:00:00-05:30", "2025-01-01T15:30:00Z"},
      {"2025-01-01t10:00:00z", "2025-01-01T10:00:00Z"},
      {"2025-01-01 10:00:00UTC", "2025-01-01T10:00:00Z"},
      {"2025-01-01T10:00:00utc", "2025-01-01T10:00:00Z"},
      {"2025-01-01T10:00:01.5Z", "2025-01-01T10:00:01.500Z"},
      {"2025-01-01T10:00:00.123456789999Z", "2025-01-01T10:00:00.123456789Z"},
      {"2024-02-29T00:00:00Z", "2024-02-29T00:00:00Z"},
      {"2016-12-31T23:59:60Z", "2016-12-31T23:59:60Z"},
      {"2025-01-01T00:30:00+01:00", "2024-12-31T23:30:00Z"},
  };
  for (const auto& [text, written] : cases) {
    Result<Timestamp> t = parse_timestamp(text);
    ASSERT_TRUE(t.ok()) << text << ": " << t.error();
    EXPECT_EQ(format_timestamp(*t), written) << text;
  }
}

// A text that stops early, even one lacking only its offset, is premature end, and a wrong
// character is invalid characters. Anything after a full instant is trailing input. A field past
// its limit, such as month 13, February 30, hour 24 or offset +24:00, is out of range. A date
// alone is not enough.
TEST(Timestamp, DateMessages) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "premature end of input"},
      {"2025-01-01T10:00", "premature end of input"},
      {"2025-01-01T10:00:00", "premature end of input"},
      {"2025-01-01T10:00:00+02", "premature end of input"},
      {"abc", "input contains invalid characters"},
      {"2025/01/01T10:00:00Z", "input contains invalid characters"},
      {"2025-01-01X10:00:00Z", "input contains invalid characters"},
      {"2025-01-01T10:00:00Q", "input contains invalid characters"},
      {"2025-01-01T10:00:00Z junk", "trailing input"},
      {"2025-01-01T10:00:00+24:00", "input is out of range"},
      {"2025-01-01T10:00:00+02:60", "input is out of range"},
      {"2025-13-01T10:00:00Z", "input is out of range"},
      {"2025-02-30T00:00:00Z", "input is out of range"},
      {"2025-01-01T24:00:00Z", "input is out of range"},
      {"+262143-12-31T23:59:59-01:00", "no possible date and time matching input"},
      {"2025-01-01", "input is not enough for unique date and time"},
  };
  for (const auto& [text, message] : cases) {
    Result<Timestamp> t = parse_timestamp(text);
    ASSERT_FALSE(t.ok()) << text;
    EXPECT_EQ(t.error(), message) << text;
  }
}

}  // namespace
}  // namespace tessary
