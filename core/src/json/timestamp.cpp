/*
 * Converts between Timestamp and RFC 3339 text. parse_timestamp scans the fields left to right
 * with small scanners that consume from the front of a string_view and record a DateError when
 * they fail. It then checks ranges, folds a leap second into the nanoseconds and maps the civil
 * date through days_from_civil to seconds in UTC. Formatting runs the other way: to_civil splits
 * the seconds back into civil fields, and append_timestamp prints them. Syntax errors are reported
 * before range errors, and an instant outside the year span is reported only after the offset is
 * applied.
 */
#include "json/timestamp.h"

#include <cstdio>

namespace tessary {
namespace {

constexpr int64_t kSecondsPerDay = 86'400;
// The span of years an instant may fall in; offsets that push an instant outside it have no
// possible date and time.
constexpr int64_t kMinYear = -262'144;
constexpr int64_t kMaxYear = 262'143;

// Each kind maps to one fixed message in date_message; parse_timestamp starts with Invalid, and
// any scanner that fails overwrites it.
enum class DateError { OutOfRange, Impossible, NotEnough, Invalid, TooShort, TooLong };

std::string_view date_message(DateError e) {
  switch (e) {
    case DateError::OutOfRange: return "input is out of range";
    case DateError::Impossible: return "no possible date and time matching input";
    case DateError::NotEnough: return "input is not enough for unique date and time";
    case DateError::Invalid: return "input contains invalid characters";
    case DateError::TooShort: return "premature end of input";
    case DateError::TooLong: return "trailing input";
  }
  // Reached only for a value outside the six enumerators.
  return "input contains invalid characters";
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads `min` to `max` ASCII digits.
bool scan_number(std::string_view& s, size_t min, size_t max, int64_t& out, DateError& err) {
  // Input that ends before the minimum is premature end; a shorter run of digits followed by some
  // other byte is Invalid instead.
  if (s.size() < min) {
    err = DateError::TooShort;
    return false;
  }
  int64_t n = 0;
  size_t i = 0;
  // Stops after max digits or at the first non-digit, which is left for the next scanner: with min
  // 1 and max 2, "7:" yields 7 and "123" yields 12, leaving "3".
  for (; i < s.size() && i < max; ++i) {
    if (!is_digit(s[i])) {
      if (i < min) {
        err = DateError::Invalid;
        return false;
      }
      break;
    }
    // Rejects the next digit before n*10+9 could pass INT64_MAX; only the signed years, which have
    // no digit limit, can get this far.
    if (n > (INT64_MAX - 9) / 10) {
      err = DateError::OutOfRange;
      return false;
    }
    n = n * 10 + (s[i] - '0');
  }
  s.remove_prefix(i);
  out = n;
  return true;
}

bool scan_literal(std::string_view& s, char c, DateError& err) {
  if (s.empty()) {
    err = DateError::TooShort;
    return false;
  }
  if (s.front() != c) {
    err = DateError::Invalid;
    return false;
  }
  s.remove_prefix(1);
  return true;
}

// scan_number already stops at two digits, so "123" as a month reads 12 and leaves "3" for the
// following literal to reject.
bool scan_field(std::string_view& s, int64_t lo, int64_t hi, int64_t& out, DateError& err) {
  if (!scan_number(s, 1, 2, out, err)) return false;
  if (out < lo || out > hi) {
    err = DateError::OutOfRange;
    return false;
  }
  return true;
}

// An unsigned year has one to four digits, and a signed one any number. So "+10000" is read, while
// "10000-01-01" reads 1000 and then fails with Invalid at the '-' check on "0".
bool scan_year(std::string_view& s, int64_t& year, DateError& err) {
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    const bool negative = s.front() == '-';
    s.remove_prefix(1);
    if (!scan_number(s, 1, SIZE_MAX, year, err)) return false;
    if (negative) year = -year;
  } else if (!scan_number(s, 1, 4, year, err)) {
    return false;
  }
  // This is only a 32-bit bound; the narrower kMinYear..kMaxYear span is checked later in
  // parse_timestamp, after the whole text is known to be well formed.
  if (year < INT32_MIN || year > INT32_MAX) {
    err = DateError::OutOfRange;
    return false;
  }
  return true;
}

bool is_space_or_colon(char c) { return c == ':' || c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// "Z", "z", "UTC" in any case, or a sign, two digits of hours and two of minutes.
bool scan_offset(std::string_view& s, int64_t& offset, DateError& err) {
  if (s.empty()) {
    err = DateError::TooShort;
    return false;
  }
  if (s.front() == 'Z' || s.front() == 'z') {
    s.remove_prefix(1);
    offset = 0;
    return true;
  }
  if (s.front() == 'U' || s.front() == 'u') {
    // `| 32` sets the ASCII lowercase bit, so "UTC", "Utc" and "utc" all match; a 'U' not followed
    // by "tc" is Invalid.
    if (s.size() >= 3 && (s[1] | 32) == 't' && (s[2] | 32) == 'c') {
      s.remove_prefix(3);
      offset = 0;
      return true;
    }
    err = DateError::Invalid;
    return false;
  }
  bool negative;
  if (s.front() == '+') {
    negative = false;
    s.remove_prefix(1);
  } else if (s.front() == '-') {
    negative = true;
    s.remove_prefix(1);
  } else if (s.substr(0, 3) == "\xE2\x88\x92") {  // U+2212 MINUS SIGN
    negative = true;
    s.remove_prefix(3);
  } else {
    err = DateError::Invalid;
    return false;
  }
  // Two hour digits are required, and any value from 00 to 99 passes here; parse_timestamp rejects
  // an offset of a day or more.
  if (s.size() < 2) {
    err = DateError::TooShort;
    return false;
  }
  if (!is_digit(s[0]) || !is_digit(s[1])) {
    err = DateError::Invalid;
    return false;
  }
  const int64_t hours = (s[0] - '0') * 10 + (s[1] - '0');
  s.remove_prefix(2);
  while (!s.empty() && is_space_or_colon(s.front())) s.remove_prefix(1);
  if (s.size() < 2) {
    err = DateError::TooShort;
    return false;
  }
  int64_t minutes;
  // A minute field starting with 6 to 9 is a well-formed number above 59, so it is reported as out
  // of range rather than as invalid characters.
  if (s[0] >= '0' && s[0] <= '5' && is_digit(s[1])) {
    minutes = (s[0] - '0') * 10 + (s[1] - '0');
  } else if (s[0] >= '6' && s[0] <= '9' && is_digit(s[1])) {
    err = DateError::OutOfRange;
    return false;
  } else {
    err = DateError::Invalid;
    return false;
  }
  s.remove_prefix(2);
  // Example: "-08:00" gives -(8*3600 + 0) = -28800.
  offset = (hours * 3600 + minutes * 60) * (negative ? -1 : 1);
  return true;
}

bool is_leap_year(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1..12, which parse_timestamp ensures through scan_field before calling.
unsigned days_in_month(int64_t y, unsigned m) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap_year(y) ? 29 : kDays[m - 1];
}

// Rounds toward negative infinity where `/` truncates: floor_div(-1, 86400) is -1, not 0, because
// the remainder is nonzero and the signs differ.
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

// Days from civil and back: the proleptic Gregorian algorithms of H. Hinnant.
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
  // January and February count as months 13 and 14 of the previous year, so the leap day falls at
  // the end of the counted year. Example for 1970-01-01: y=1969, era=4, yoe=369, doy=306,
  // doe=135080, and 4*146097+135080-719468 = 0.
  y -= m <= 2;
  const int64_t era = floor_div(y, 400);
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

CivilTime to_civil(Timestamp t) {
  CivilTime c;
  // floor_div keeps secs in 0..86399 before 1970: seconds -1 gives days -1 and secs 86399, which
  // is 1969-12-31T23:59:59.
  const int64_t days = floor_div(t.seconds, kSecondsPerDay);
  int64_t secs = t.seconds - days * kSecondsPerDay;
  const int64_t z = days + 719468;
  const int64_t era = floor_div(z, 146097);
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  c.day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  c.month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  c.year = yoe + era * 400 + (c.month <= 2);
  c.hour = static_cast<unsigned>(secs / 3600);
  secs %= 3600;
  c.minute = static_cast<unsigned>(secs / 60);
  c.second = static_cast<unsigned>(secs % 60);
  c.nanos = t.nanos;
  if (c.nanos >= 1'000'000'000) {  // a leap second shows as :60
    c.nanos -= 1'000'000'000;
    c.second += 1;
  }
  return c;
}

void append_timestamp(std::string& out, Timestamp t) {
  const CivilTime c = to_civil(t);
  char buf[64];
  int n;
  // Years 0 to 9999 print as four digits. Other years carry a sign and at least four digits, so -1
  // prints "-0001" and 10000 prints "+10000", which parse_timestamp reads back through its
  // signed-year branch.
  if (c.year >= 0 && c.year <= 9999) {
    n = std::snprintf(buf, sizeof buf, "%04lld", static_cast<long long>(c.year));
  } else {
    n = std::snprintf(buf, sizeof buf, "%+05lld", static_cast<long long>(c.year));
  }
  out.append(buf, static_cast<size_t>(n));
  n = std::snprintf(buf, sizeof buf, "-%02u-%02uT%02u:%02u:%02u", c.month, c.day, c.hour, c.minute,
                    c.second);
  out.append(buf, static_cast<size_t>(n));
  if (c.nanos != 0) {
    // Example: 500'000'000 prints ".500", 1'000 prints ".000001" and 1'500 prints ".000001500".
    if (c.nanos % 1'000'000 == 0) {
      n = std::snprintf(buf, sizeof buf, ".%03u", c.nanos / 1'000'000);
    } else if (c.nanos % 1'000 == 0) {
      n = std::snprintf(buf, sizeof buf, ".%06u", c.nanos / 1'000);
    } else {
      n = std::snprintf(buf, sizeof buf, ".%09u", c.nanos);
    }
    out.append(buf, static_cast<size_t>(n));
  }
  out.push_back('Z');
}

std::string format_timestamp(Timestamp t) {
  std::string out;
  append_timestamp(out, t);
  return out;
}

Result<Timestamp> parse_timestamp(std::string_view text) {
  std::string_view s = text;
  // The lambda reads err when it is called, so it reports whichever scanner failed last.
  DateError err = DateError::Invalid;
  auto fail = [&] { return make_error(std::string(date_message(err))); };

  int64_t year, month, day, hour, minute, second;
  if (!scan_year(s, year, err) || !scan_literal(s, '-', err) || !scan_field(s, 1, 12, month, err) ||
      !scan_literal(s, '-', err) || !scan_field(s, 1, 31, day, err)) {
    return fail();
  }
  // A date with nothing after it has no time of day, and this case has its own message.
  if (s.empty()) {
    err = DateError::NotEnough;
    return fail();
  }
  if (s.front() != 'T' && s.front() != 't' && s.front() != ' ') {
    err = DateError::Invalid;
    return fail();
  }
  s.remove_prefix(1);
  if (!scan_field(s, 0, 23, hour, err) || !scan_literal(s, ':', err) ||
      !scan_field(s, 0, 59, minute, err) || !scan_literal(s, ':', err) ||
      !scan_field(s, 0, 60, second, err)) {
    return fail();
  }
  int64_t nanos = 0;
  if (!s.empty() && s.front() == '.') {
    s.remove_prefix(1);
    const size_t before = s.size();
    if (!scan_number(s, 1, 9, nanos, err)) return fail();
    // The number of digits read (1..9) picks the scale: ".5" reads 5 from one digit and becomes
    // 500'000'000. Digits beyond the ninth are dropped, not rounded.
    static constexpr int64_t kScale[] = {0, 100'000'000, 10'000'000, 1'000'000, 100'000,
                                         10'000, 1'000, 100, 10, 1};
    nanos *= kScale[before - s.size()];
    while (!s.empty() && is_digit(s.front())) s.remove_prefix(1);  // digits after the ninth
  }
  int64_t offset = 0;
  if (!scan_offset(s, offset, err)) return fail();
  if (!s.empty()) {
    err = DateError::TooLong;
    return fail();
  }
  // Range checks come only after the whole text has parsed, so malformed input always reports its
  // syntax error first. The offset must be strictly under one day, which rejects "+24:00" even
  // though scan_offset accepted it. Month is already 1..12 here, so days_in_month gets a valid
  // index.
  if (year < kMinYear || year > kMaxYear || day > days_in_month(year, static_cast<unsigned>(month)) ||
      offset <= -kSecondsPerDay || offset >= kSecondsPerDay) {
    err = DateError::OutOfRange;
    return fail();
  }
  // to_civil turns the extra second of nanoseconds back into second 60 when formatting.
  if (second == 60) {  // a leap second is kept as 59 s and one more second of nanoseconds
    second = 59;
    nanos += 1'000'000'000;
  }
  const int64_t days = days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  Timestamp t;
  t.seconds = days * kSecondsPerDay + hour * 3600 + minute * 60 + second - offset;
  t.nanos = static_cast<uint32_t>(nanos);
  // A local date inside the year span can still fall outside it after the offset. For example,
  // 23:00 on the last day of kMaxYear at offset -02:00 lands in kMaxYear+1 and is reported as
  // Impossible.
  const int64_t min_seconds = days_from_civil(kMinYear, 1, 1) * kSecondsPerDay;
  const int64_t max_seconds = days_from_civil(kMaxYear + 1, 1, 1) * kSecondsPerDay;
  if (t.seconds < min_seconds || t.seconds >= max_seconds) {
    err = DateError::Impossible;
    return fail();
  }
  return t;
}

}  // namespace tessary
