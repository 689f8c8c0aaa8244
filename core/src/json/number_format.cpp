/*
 * Writes numbers as JSON text. Integers go through to_chars as they are. Floats take the shortest
 * digits of to_chars' scientific form and are laid out again in plain or exponent form. Values
 * that are not finite are written as null.
 */
#include "json/number_format.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace tessary::json {
namespace {

// Lays out the shortest digits of a finite value. `max_plain_exponent` is the largest decimal
// exponent (+1) still written without an exponent; `min_plain_exponent` the smallest (exclusive).
template <class Float>
void append_shortest(std::string& out, Float value, int max_plain, int min_plain) {
  char sci[64];
  // Scientific format without a precision gives the shortest round-trip digits, one of them before
  // the point; 1234.5 comes out as 1.2345e+03.
  auto res = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
  const char* p = sci;
  const char* end = res.ptr;
  if (*p == '-') {
    out.push_back('-');
    ++p;
  }
  char digits[32];
  int length = 0;
  while (p < end && *p != 'e') {
    if (*p != '.') digits[length++] = *p;
    ++p;
  }
  int exp10 = 0;
  // The exponent may carry a sign; a '+' is stepped over because from_chars takes only '-'.
  if (p < end) std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, exp10);
  const int kk = exp10 + 1;      // the value lies in [10^(kk-1), 10^kk)
  // For 1234.5, the digits are 12345 with length 5 and exp10 is 3, so kk is 4 and k is -1; the
  // second branch writes 1234.5.
  const int k = kk - length;     // value = digits * 10^k

  if (k >= 0 && kk <= max_plain) {
    out.append(digits, length);
    out.append(static_cast<size_t>(k), '0');
    out.append(".0");
  } else if (kk > 0 && kk <= max_plain) {
    out.append(digits, kk);
    out.push_back('.');
    out.append(digits + kk, length - kk);
  } else if (kk > min_plain && kk <= 0) {
    out.append("0.");
    out.append(static_cast<size_t>(-kk), '0');
    out.append(digits, length);
  } else {
    out.push_back(digits[0]);
    if (length > 1) {
      out.push_back('.');
      out.append(digits + 1, length - 1);
    }
    out.push_back('e');
    char exp_text[16];
    auto er = std::to_chars(exp_text, exp_text + sizeof exp_text, kk - 1);
    out.append(exp_text, er.ptr);
  }
}

}  // namespace

void append_f64(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out.append("null");
    return;
  }
  // Doubles stay plain up to 16 integer digits (1e15 is written in full with ".0", 1e16 as 1e16)
  // and down to 1e-5; 1e-6 takes the exponent form.
  append_shortest(out, value, 16, -5);
}

void append_f32(std::string& out, float value) {
  if (!std::isfinite(value)) {
    out.append("null");
    return;
  }
  append_shortest(out, value, 13, -6);
}

void append_u64(std::string& out, uint64_t value) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, res.ptr);
}

void append_i64(std::string& out, int64_t value) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, res.ptr);
}

std::string format_f64(double value) {
  std::string out;
  append_f64(out, value);
  return out;
}

}  // namespace tessary::json
