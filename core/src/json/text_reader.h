// A pull reader over one contiguous JSON text. It yields tokens to the record readers, which
// read their fields straight from the text; nothing is built in between. Line and column are
// computed only when an error is reported.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "json/error.h"

namespace tessary::json {

// Arrays and objects nest at most this deep; the next one fails with "recursion limit exceeded".
constexpr int kMaxDepth = 127;

// A number literal as read: unsigned when whole and non-negative, signed when whole and
// negative, otherwise (and for -0) floating point.
struct Number {
  enum class Kind : unsigned char { Unsigned, Signed, Float };
  Kind kind = Kind::Unsigned;
  uint64_t u = 0;
  int64_t i = 0;
  double f = 0;
};

class TextReader {
 public:
  explicit TextReader(std::string_view text) : text_(text) {}

  std::string_view text() const { return text_; }
  size_t index() const { return index_; }

  // The next byte that is not JSON white space (space, tab, line feed, carriage return), left
  // unconsumed; -1 at the end of the text.
  int peek_ws() {
    while (index_ < text_.size()) {
      const unsigned char c = static_cast<unsigned char>(text_[index_]);
      if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return c;
      ++index_;
    }
    return -1;
  }
  int peek() const {
    return index_ < text_.size() ? static_cast<unsigned char>(text_[index_]) : -1;
  }
  void eat() { ++index_; }

  // --- errors -------------------------------------------------------------------------------
  // A syntax error found after consuming: reported at the bytes consumed so far.
  bool fail(JsonError code) { return set_error(std::string(json_message(code)), index_); }
  // A syntax error found by looking at the next byte: the position counts that byte.
  bool fail_peek(JsonError code) {
    return set_error(std::string(json_message(code)), index_ < text_.size() ? index_ + 1 : index_);
  }
  // A record or value error. It takes its position when the value that raised it is closed
  // (`fix_position`), as the messages promise: after a scalar, after a closing bracket.
  bool fail_semantic(std::string message) {
    failed_ = true;
    positioned_ = false;
    message_ = std::move(message);
    return false;
  }
  void fix_position() {
    if (failed_ && !positioned_) {
      positioned_ = true;
      offset_ = index_;
    }
  }
  bool failed() const { return failed_; }
  // The whole message with its position.
  std::string error_message() const;

  // "invalid type: {found}, expected {expected}" for the value at the cursor. A scalar is
  // consumed first and the error placed after it; for `[` or `{` the error stands before the
  // bracket. Syntax errors met on the way win.
  bool fail_invalid_type(std::string_view expected);

  // --- tokens -------------------------------------------------------------------------------
  // The rest of a literal after its first byte (`ull` of null).
  bool parse_ident(std::string_view rest);
  // A string after its opening quote. The view points into the text when the string holds no
  // escape, else into the reader's scratch buffer (valid until the next string).
  bool parse_string(std::string_view& out);
  bool skip_string();
  // A number whose first byte ('-' or a digit) is at the cursor, unconsumed.
  bool parse_number(Number& out);

  // Nesting depth, checked before an array or object is entered.
  bool enter() {
    if (--remaining_depth_ == 0) return fail_peek(JsonError::RecursionLimitExceeded);
    return true;
  }
  void leave() { ++remaining_depth_; }

  // Skips one well-formed value without recursion, for keys a record does not define.
  bool skip_value();

  // The closing parts of a list and an object after their last element.
  bool end_seq();
  bool end_map();
  // Only white space may follow the document's value.
  bool end_document();

 private:
  bool set_error(std::string message, size_t offset) {
    failed_ = true;
    positioned_ = true;
    message_ = std::move(message);
    offset_ = offset;
    return false;
  }
  bool scan_number(bool skip, Number* out);
  bool parse_escape(std::string& scratch);
  bool decode_hex_escape(uint16_t& out);
  bool skip_escape();

  std::string_view text_;
  size_t index_ = 0;
  int remaining_depth_ = kMaxDepth + 1;
  std::string scratch_;
  std::string skip_stack_;

  bool failed_ = false;
  bool positioned_ = false;
  size_t offset_ = 0;
  std::string message_;
};

}  // namespace tessary::json
