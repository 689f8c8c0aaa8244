// Text helpers shared by the stores and the engine. Trimming follows the Unicode White_Space
// property (a table of our own), never the C library's isspace.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace tessary {

// The Unicode White_Space property: U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680,
// U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000. Not U+200B nor U+FEFF.
bool is_white_space(char32_t c);

// Removes white space at both ends (or one end) of UTF-8 text.
std::string_view trim(std::string_view s);
std::string_view trim_start(std::string_view s);
std::string_view trim_end(std::string_view s);
std::string trimmed(std::string_view s);
// Empty after trimming.
bool is_blank(std::string_view s);

// Decodes the UTF-8 sequence at `i`, advancing `i`; malformed bytes read as U+FFFD, one byte each.
char32_t decode_utf8(std::string_view s, size_t& i);
void append_utf8(std::string& out, char32_t c);
// Whether the bytes are well-formed UTF-8.
bool is_valid_utf8(std::string_view s);

// The pattern with each "{}" replaced by the next argument; the arguments are inserted as
// they are and never searched for "{}" themselves. Every message catalogue fills its texts
// with it, and the prompts their templates.
std::string fill_placeholders(std::string_view pattern, std::initializer_list<std::string_view> args);

// ASCII-only case folding, for comparisons the system defines in ASCII terms.
std::string ascii_lowercase(std::string_view s);
bool equals_ignore_ascii_case(std::string_view a, std::string_view b);

}  // namespace tessary
