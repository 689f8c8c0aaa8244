/*
 * Turns a byte offset into a line counted from 1 and a byte column counted from 0, and appends
 * that position to a parser message.
 */
#include "json/error.h"

#include <algorithm>

namespace tessary::json {

TextPosition position_of(std::string_view text, size_t offset) {
  // An offset past the end is clamped, so it reports the position at the very end of the text.
  offset = std::min(offset, text.size());
  TextPosition pos;
  size_t line_start = 0;
  for (size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++pos.line;
      line_start = i + 1;
    }
  }
  pos.column = offset - line_start;
  return pos;
}

std::string with_position(std::string_view message, std::string_view text, size_t offset) {
  const TextPosition pos = position_of(text, offset);
  std::string out;
  out.reserve(message.size() + 32);
  out.append(message);
  out.append(" at line ");
  out.append(std::to_string(pos.line));
  out.append(" column ");
  out.append(std::to_string(pos.column));
  return out;
}

}  // namespace tessary::json
