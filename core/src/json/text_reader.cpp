/*
 * Reads JSON text with one cursor, index_, into text_. Each routine starts at index_, moves it
 * past what it consumed, and on failure hands an error code to fail, fail_peek or set_error.
 * Strings are returned as views into text_ when they have no escapes, and otherwise decoded into
 * the reused scratch_ buffer. Numbers are classified as unsigned, signed or float. skip_value
 * walks nested containers with an explicit stack instead of recursion.
 */
#include "json/text_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "common/text.h"
#include "json/string_scan.h"
#include "json/unexpected.h"


namespace tessary::json {
namespace {

// Returns -1 for any byte that is not a hex digit, so callers can flag it without branching on
// each case.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Takes an int so the -1 that peek() returns at end of input simply fails the test.
bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Roughly log10 of a number literal's magnitude: positive for values of 1 or more, zero or
// negative below. Used only to tell an overflow from an underflow.
int64_t decimal_magnitude(std::string_view literal) {
  // Callers pass a literal that scan_number has already validated, so it is never empty and its
  // exponent holds only digits after an optional sign.
  size_t i = literal[0] == '-' ? 1 : 0;
  int64_t magnitude = 0;
  bool seen_nonzero = false;
  for (; i < literal.size() && is_digit(literal[i]); ++i) {
    if (literal[i] != '0') seen_nonzero = true;
    // Counts integer digits from the first nonzero one, so "120" gives 3 and "007" gives 1.
    if (seen_nonzero) ++magnitude;
  }
  if (i < literal.size() && literal[i] == '.') {
    for (++i; i < literal.size() && is_digit(literal[i]); ++i) {
      // Once a nonzero digit is seen, fraction digits no longer change the result; each leading
      // fraction zero before it subtracts one, so "0.001" gives -2.
      if (seen_nonzero) continue;
      if (literal[i] != '0') {
        seen_nonzero = true;
      } else {
        --magnitude;
      }
    }
  }
  if (i < literal.size() && (literal[i] == 'e' || literal[i] == 'E')) {
    ++i;
    const bool negative = i < literal.size() && literal[i] == '-';
    if (i < literal.size() && (literal[i] == '-' || literal[i] == '+')) ++i;
    int64_t exponent = 0;
    // Clamped at one billion so a very long exponent cannot overflow int64_t while accumulating.
    for (; i < literal.size(); ++i) exponent = std::min<int64_t>(exponent * 10 + (literal[i] - '0'), 1'000'000'000);
    // For example, "1e400" gives 1 + 400 = 401, which counts as overflow, and "1e-400" gives 1 -
    // 400 = -399, which counts as underflow.
    magnitude += negative ? -exponent : exponent;
  }
  return magnitude;
}

}  // namespace

// Uses the recorded offset_ when positioned_ is set and the current cursor otherwise.
std::string TextReader::error_message() const {
  return with_position(message_, text_, positioned_ ? offset_ : index_);
}

// Consumes a scalar fully to describe it in the message, so a malformed scalar reports its own
// syntax error instead. A container is only peeked, and the type error is placed at index_ after
// whatever was consumed.
bool TextReader::fail_invalid_type(std::string_view expected) {
  std::string found;
  const int c = peek_ws();
  switch (c) {
    case 'n':
      eat();
      if (!parse_ident("ull")) return false;
      found = "null";
      break;
    case 't':
      eat();
      if (!parse_ident("rue")) return false;
      found = "boolean `true`";
      break;
    case 'f':
      eat();
      if (!parse_ident("alse")) return false;
      found = "boolean `false`";
      break;
    case '"': {
      eat();
      std::string_view s;
      if (!parse_string(s)) return false;
      found = unexpected_string(s);
      break;
    }
    case '[':
      found = "sequence";
      break;
    case '{':
      found = "map";
      break;
    default:
      if (c == '-' || is_digit(c)) {
        Number n;
        if (!parse_number(n)) return false;
        found = unexpected_number(n);
        break;
      }
      // The byte starts no JSON value at all.
      return fail_peek(JsonError::ExpectedSomeValue);
  }
  return set_error(invalid_type_message(found, expected), index_);
}

// Matches the rest of a keyword after its first byte. A mismatching byte is consumed before
// failing.
bool TextReader::parse_ident(std::string_view rest) {
  for (char expected : rest) {
    if (index_ >= text_.size()) return fail(JsonError::EofWhileParsingValue);
    const char got = text_[index_++];
    if (got != expected) return fail(JsonError::ExpectedSomeIdent);
  }
  return true;
}

bool TextReader::decode_hex_escape(uint16_t& out) {
  // With fewer than four bytes left, the cursor jumps to the end so the error is reported at end
  // of input.
  if (text_.size() - index_ < 4) {
    index_ = text_.size();
    return fail(JsonError::EofWhileParsingString);
  }
  int value = 0;
  bool valid = true;
  // All four digits are consumed even when one is invalid, so the error position falls after the
  // escape.
  for (int k = 0; k < 4; ++k) {
    const int h = hex_value(text_[index_ + k]);
    if (h < 0) valid = false;
    value = value * 16 + (h < 0 ? 0 : h);
  }
  index_ += 4;
  if (!valid) return fail(JsonError::InvalidEscape);
  out = static_cast<uint16_t>(value);
  return true;
}

// After the backslash. Surrogate pairs are joined; a lone surrogate is an error.
bool TextReader::parse_escape(std::string& scratch) {
  if (index_ >= text_.size()) return fail(JsonError::EofWhileParsingString);
  const char c = text_[index_++];
  switch (c) {
    case '"': scratch.push_back('"'); return true;
    case '\\': scratch.push_back('\\'); return true;
    case '/': scratch.push_back('/'); return true;
    case 'b': scratch.push_back('\b'); return true;
    case 'f': scratch.push_back('\f'); return true;
    case 'n': scratch.push_back('\n'); return true;
    case 'r': scratch.push_back('\r'); return true;
    case 't': scratch.push_back('\t'); return true;
    case 'u': break;
    default: return fail(JsonError::InvalidEscape);
  }
  uint16_t n;
  if (!decode_hex_escape(n)) return false;
  // A trailing surrogate (DC00–DFFF) that is not preceded by a leading one is rejected.
  if (n >= 0xDC00 && n <= 0xDFFF) return fail(JsonError::LoneLeadingSurrogateInHexEscape);
  // Any code unit outside the surrogate ranges is appended directly as UTF-8.
  if (n < 0xD800 || n > 0xDBFF) {
    append_utf8(scratch, n);
    return true;
  }
  // A leading surrogate must be followed by an escaped trailing one.
  for (const char want : {'\\', 'u'}) {
    if (index_ >= text_.size()) return fail(JsonError::EofWhileParsingString);
    if (text_[index_] != want) {
      // The unexpected byte is consumed before failing.
      ++index_;
      return fail(JsonError::UnexpectedEndOfHexEscape);
    }
    ++index_;
  }
  uint16_t n2;
  if (!decode_hex_escape(n2)) return false;
  if (n2 < 0xDC00 || n2 > 0xDFFF) return fail(JsonError::LoneLeadingSurrogateInHexEscape);
  append_utf8(scratch, ((static_cast<uint32_t>(n - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000);
  return true;
}

// Starts just after the opening quote. out views text_ if the string has no escapes; otherwise it
// views scratch_ and stays valid only until the next call that reuses scratch_.
bool TextReader::parse_string(std::string_view& out) {
  const char* data = text_.data();
  size_t start = index_;
  bool copied = false;
  for (;;) {
    index_ = find_string_stop(data, index_, text_.size());
    if (index_ == text_.size()) return fail(JsonError::EofWhileParsingString);
    const char c = data[index_];
    if (c == '"') {
      if (!copied) {
        out = std::string_view(data + start, index_ - start);
      } else {
        scratch_.append(data + start, index_ - start);
        out = scratch_;
      }
      ++index_;
      return true;
    }
    if (c == '\\') {
      if (!copied) {
        // scratch_ is cleared only at the first escape of this string, so later plain runs and
        // escapes append to it.
        scratch_.clear();
        copied = true;
      }
      scratch_.append(data + start, index_ - start);
      ++index_;
      if (!parse_escape(scratch_)) return false;
      // The next plain run begins after the decoded escape.
      start = index_;
      continue;
    }
    // A raw control byte is consumed, then reported.
    ++index_;
    return fail(JsonError::ControlCharacterWhileParsingString);
  }
}

bool TextReader::skip_escape() {
  if (index_ >= text_.size()) return fail(JsonError::EofWhileParsingString);
  const char c = text_[index_++];
  switch (c) {
    case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
      return true;
    case 'u': {
      uint16_t ignored;
      return decode_hex_escape(ignored);
    }
    default:
      return fail(JsonError::InvalidEscape);
  }
}

// Same scan as parse_string but builds no output, so skipped strings never touch scratch_.
bool TextReader::skip_string() {
  const char* data = text_.data();
  for (;;) {
    index_ = find_string_stop(data, index_, text_.size());
    if (index_ == text_.size()) return fail(JsonError::EofWhileParsingString);
    const char c = data[index_];
    if (c == '"') {
      ++index_;
      return true;
    }
    if (c == '\\') {
      ++index_;
      if (!skip_escape()) return false;
      continue;
    }
    ++index_;
    return fail(JsonError::ControlCharacterWhileParsingString);
  }
}

bool TextReader::parse_number(Number& out) { return scan_number(false, &out); }

// Scans a number literal. When `skip` is set only its syntax is checked, as for a skipped
// value, which also means no range check.
bool TextReader::scan_number(bool skip, Number* out) {
  // start is kept so the whole literal, sign included, can be handed to from_chars.
  const size_t start = index_;
  const bool negative = peek() == '-';
  if (negative) eat();
  // A lone '-' at end of input.
  if (index_ >= text_.size()) {
    return skip ? fail(JsonError::InvalidNumber) : fail(JsonError::EofWhileParsingValue);
  }
  const char first = text_[index_++];
  uint64_t significand = 0;
  bool overflowed = false;
  if (first == '0') {
    // A leading zero may not be followed by another digit, so "01" is rejected.
    if (is_digit(peek())) return fail_peek(JsonError::InvalidNumber);
  } else if (first >= '1' && first <= '9') {
    significand = static_cast<uint64_t>(first - '0');
    while (is_digit(peek())) {
      const uint64_t digit = static_cast<uint64_t>(text_[index_] - '0');
      // Checked before multiplying. Digits past UINT64_MAX stop the accumulation and turn the
      // literal into a float; 18446744073709551616 takes that path.
      if (!overflowed && significand > (UINT64_MAX - digit) / 10) overflowed = true;
      if (!overflowed) significand = significand * 10 + digit;
      eat();
    }
  } else {
    return fail(JsonError::InvalidNumber);
  }

  bool is_float = overflowed;
  if (peek() == '.') {
    is_float = true;
    eat();
    if (!is_digit(peek())) {
      // A bare "1." at end of input is EOF while parsing a value, but it is InvalidNumber when
      // skipping or when some other byte follows.
      if (skip || index_ < text_.size()) return fail_peek(JsonError::InvalidNumber);
      return fail_peek(JsonError::EofWhileParsingValue);
    }
    while (is_digit(peek())) eat();
  }
  if (peek() == 'e' || peek() == 'E') {
    is_float = true;
    eat();
    if (peek() == '+' || peek() == '-') eat();
    if (index_ >= text_.size()) {
      return skip ? fail(JsonError::InvalidNumber) : fail(JsonError::EofWhileParsingValue);
    }
    // The exponent needs at least one digit; the offending byte is consumed.
    if (!is_digit(text_[index_++])) return fail(JsonError::InvalidNumber);
    while (is_digit(peek())) eat();
  }
  // A skipped number only needs its syntax checked, so conversion and range checks are skipped.
  if (skip) return true;

  if (!is_float) {
    if (!negative) {
      out->kind = Number::Kind::Unsigned;
      out->u = significand;
    } else if (significand == 0) {
      out->kind = Number::Kind::Float;  // -0 is the float -0.0
      out->f = -0.0;
    } else if (significand <= (uint64_t{1} << 63)) {
      out->kind = Number::Kind::Signed;
      out->i = static_cast<int64_t>(0 - significand);
    } else {
      out->kind = Number::Kind::Float;
      // Values below INT64_MIN fall back to a double, which may round.
      out->f = -static_cast<double>(significand);
    }
    return true;
  }
  double value = 0;
  const char* begin = text_.data() + start;
  const char* end = text_.data() + index_;
  const auto res = std::from_chars(begin, end, value);
  // from_chars reports both overflow and underflow this way, so decimal_magnitude tells them
  // apart.
  if (res.ec == std::errc::result_out_of_range) {
    // Too large is an error; too small underflows to zero, keeping the sign.
    if (decimal_magnitude(std::string_view(begin, static_cast<size_t>(end - begin))) > 0) {
      return fail(JsonError::NumberOutOfRange);
    }
    value = negative ? -0.0 : 0.0;
  } else if (std::isinf(value)) {
    return fail(JsonError::NumberOutOfRange);
  }
  out->kind = Number::Kind::Float;
  out->f = value;
  return true;
}

// frame holds '[' or '{' for the innermost open container. skip_stack_ holds the enclosing ones,
// outermost first, and is empty while only one container is open. Each opening calls enter() and
// each close calls leave().
bool TextReader::skip_value() {
  skip_stack_.clear();
  int frame = 0;  // the innermost open container while scanning, 0 for none
  for (;;) {
    const int c = peek_ws();
    int opened = 0;
    switch (c) {
      case -1: return fail_peek(JsonError::EofWhileParsingValue);
      case 'n': eat(); if (!parse_ident("ull")) return false; break;
      case 't': eat(); if (!parse_ident("rue")) return false; break;
      case 'f': eat(); if (!parse_ident("alse")) return false; break;
      case '"': eat(); if (!skip_string()) return false; break;
      case '[':
      case '{':
        if (!enter()) return false;
        // The current frame is pushed only if a container is already open, which keeps the stack
        // one shorter than the nesting depth.
        if (frame != 0) skip_stack_.push_back(static_cast<char>(frame));
        eat();
        opened = c;
        break;
      default:
        if (c == '-' || is_digit(c)) {
          if (!scan_number(true, nullptr)) return false;
          break;
        }
        return fail_peek(JsonError::ExpectedSomeValue);
    }
    bool accept_comma;
    if (opened != 0) {
      // Right after an opening bracket a comma is not allowed, but the matching close is, so []
      // and {} pass.
      accept_comma = false;
      frame = opened;
    } else if (frame != 0) {
      accept_comma = true;
    } else {
      return true;  // a scalar at the top
    }
    // Close every container that ends here, then find the start of the next value.
    for (;;) {
      const int d = peek_ws();
      if (d == ',' && accept_comma) {
        eat();
        break;
      }
      if ((d == ']' && frame == '[') || (d == '}' && frame == '{')) {
        eat();
        leave();
        // An empty stack here means the outermost container just closed, which ends the value.
        if (skip_stack_.empty()) return true;
        // Restores the enclosing frame; after its element has finished, a comma or its close may
        // follow.
        frame = static_cast<unsigned char>(skip_stack_.back());
        skip_stack_.pop_back();
        accept_comma = true;
        continue;
      }
      if (d == -1) {
        return fail_peek(frame == '[' ? JsonError::EofWhileParsingList : JsonError::EofWhileParsingObject);
      }
      if (accept_comma) {
        return fail_peek(frame == '[' ? JsonError::ExpectedListCommaOrEnd
                                      : JsonError::ExpectedObjectCommaOrEnd);
      }
      // Right after an opening bracket, any other byte is read as the first element.
      break;
    }
    // In an object, each value, whether first or after a comma, must be preceded by a string key
    // and a colon.
    if (frame == '{') {
      const int k = peek_ws();
      if (k == '"') {
        eat();
      } else if (k == -1) {
        return fail_peek(JsonError::EofWhileParsingObject);
      } else {
        return fail_peek(JsonError::KeyMustBeAString);
      }
      if (!skip_string()) return false;
      const int colon = peek_ws();
      if (colon == ':') {
        eat();
      } else if (colon == -1) {
        return fail_peek(JsonError::EofWhileParsingObject);
      } else {
        return fail_peek(JsonError::ExpectedColon);
      }
    }
  }
}

// A comma before ']' gives TrailingComma, so "[1,]" reports that; a comma before anything else
// gives TrailingCharacters.
bool TextReader::end_seq() {
  const int c = peek_ws();
  if (c == ']') {
    eat();
    return true;
  }
  if (c == ',') {
    eat();
    if (peek_ws() == ']') return fail_peek(JsonError::TrailingComma);
    return fail_peek(JsonError::TrailingCharacters);
  }
  if (c == -1) return fail_peek(JsonError::EofWhileParsingList);
  return fail_peek(JsonError::TrailingCharacters);
}

bool TextReader::end_map() {
  const int c = peek_ws();
  if (c == '}') {
    eat();
    return true;
  }
  // Any comma where the object should close is reported as a trailing comma.
  if (c == ',') return fail_peek(JsonError::TrailingComma);
  if (c == -1) return fail_peek(JsonError::EofWhileParsingObject);
  return fail_peek(JsonError::TrailingCharacters);
}

bool TextReader::end_document() {
  // Only whitespace may follow the document.
  if (peek_ws() != -1) return fail_peek(JsonError::TrailingCharacters);
  return true;
}

}  // namespace tessary::json
