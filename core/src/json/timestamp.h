// Instants in UTC and their RFC 3339 text form.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tessary {

// An instant in UTC: whole seconds since 1970-01-01T00:00:00Z and the nanoseconds past them.
// `nanos` runs up to 1'999'999'999 for a leap second (":60"), which RFC 3339 text can carry.
struct Timestamp {
  int64_t seconds = 0;
  uint32_t nanos = 0;

  friend auto operator<=>(const Timestamp&, const Timestamp&) = default;
};

// The civil fields of an instant, in UTC.
struct CivilTime {
  int64_t year = 1970;
  unsigned month = 1;
  unsigned day = 1;
  unsigned hour = 0;
  unsigned minute = 0;
  unsigned second = 0;  // 60 for a leap second
  uint32_t nanos = 0;   // below one second
};

CivilTime to_civil(Timestamp t);
// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t days_from_civil(int64_t year, unsigned month, unsigned day);

// Appends the instant as RFC 3339 text ending in "Z", with a fraction only when the sub-second
// part is not zero: 3 digits for whole milliseconds, 6 for whole microseconds, else 9.
void append_timestamp(std::string& out, Timestamp t);
std::string format_timestamp(Timestamp t);

// Reads RFC 3339 text with any offset ("Z", "UTC", "+02:00", "+0200") and converts it to UTC.
// Fails with one of the six date messages ("premature end of input" and the like).
Result<Timestamp> parse_timestamp(std::string_view text);

}  // namespace tessary
