/*
 * UTF-8 decoding, encoding and validation, trimming by the Unicode White_Space property,
 * placeholder filling and ASCII case folding. decode_utf8 underlies the rest: it turns any
 * malformed or truncated sequence into U+FFFD and advances one byte. is_valid_utf8 uses that
 * one-byte advance to tell bad bytes from a real U+FFFD, and the trim functions use the decoder to
 * step through code points. The trim functions return views into the caller's text.
 */
#include "common/text.h"

#include <cstdint>
#include <cstring>

namespace tessary {

bool is_white_space(char32_t c) {
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  if (c < 0x85) return false;
  switch (c) {
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

char32_t decode_utf8(std::string_view s, size_t& i) {
  // The caller must keep i below s.size(), since s[i] is read without a check.
  const unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) {
    ++i;
    return c;
  }
  int len;
  char32_t cp;
  char32_t min;
  // Lead bytes C0, C1 and F5..FF fall to the else branch. `min` still rejects overlong three- and
  // four-byte forms: E0 80 80 decodes to 0, below 0x800, and gives U+FFFD.
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2, cp = c & 0x1F, min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3, cp = c & 0x0F, min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4, cp = c & 0x07, min = 0x10000;
  } else {
    ++i;
    return 0xFFFD;
  }
  // A sequence cut short by the end of the text yields U+FFFD with a one-byte advance. Its
  // remaining bytes are then read one by one as stray continuation bytes.
  if (i + static_cast<size_t>(len) > s.size()) {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k < len; ++k) {
    const unsigned char cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (cc & 0x3F);
  }
  // Surrogates and values above 10FFFF are rejected: ED A0 80 decodes to D800 and gives U+FFFD.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += static_cast<size_t>(len);
  return cp;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool is_valid_utf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    // Eight bytes at a time while they are all ASCII, as most of a data file is: this check
    // runs over every store file on every load.
    uint64_t word = 0;
    while (i + sizeof word <= s.size() &&
           (std::memcpy(&word, s.data() + i, sizeof word), (word & 0x8080808080808080ull) == 0)) {
      i += sizeof word;
    }
    if (i == s.size()) break;
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    const size_t before = i;
    if (decode_utf8(s, i) == 0xFFFD && i == before + 1) {
      // U+FFFD itself is three bytes long; a one-byte advance means a malformed sequence.
      return false;
    }
  }
  return true;
}

std::string_view trim_start(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    size_t next = i;
    if (!is_white_space(decode_utf8(s, next))) break;
    i = next;
  }
  return s.substr(i);
}

std::string_view trim_end(std::string_view s) {
  size_t end = s.size();
  while (end > 0) {
    // Step back to the start of the last code point.
    size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80 && end - start < 4) --start;
    size_t probe = start;
    const char32_t c = decode_utf8(s, probe);
    if (probe != end || !is_white_space(c)) break;
    end = start;
  }
  return s.substr(0, end);
}

std::string_view trim(std::string_view s) { return trim_end(trim_start(s)); }
std::string trimmed(std::string_view s) { return std::string(trim(s)); }
bool is_blank(std::string_view s) { return trim_start(s).empty(); }

// The reserve over-counts by two bytes per filled hole. Surplus arguments are ignored and surplus
// holes stay literal: ("a{}b{}", {"X"}) gives "aXb{}".
std::string fill_placeholders(std::string_view pattern, std::initializer_list<std::string_view> args) {
  size_t length = pattern.size();
  for (std::string_view arg : args) length += arg.size();
  std::string out;
  out.reserve(length);
  auto next = args.begin();
  size_t at = 0;
  while (at < pattern.size()) {
    const size_t hole = pattern.find("{}", at);
    if (hole == std::string_view::npos || next == args.end()) {
      out.append(pattern.substr(at));
      break;
    }
    out.append(pattern.substr(at, hole - at));
    out.append(*next++);
    at = hole + 2;
  }
  return out;
}

std::string ascii_lowercase(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool equals_ignore_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace tessary
