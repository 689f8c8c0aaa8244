// The words of the reader's record and value messages: how a found value is named
// ("integer `-1`", "string \"x\"", "map") and the message frames that use them.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "json/text_reader.h"

namespace tessary::json {

// `string "..."` with the text quoted and escaped as a debug form: \" \\ \n \r \t \0, and other
// control, invisible and combining characters as \u{hex}.
std::string unexpected_string(std::string_view s);
std::string unexpected_number(const Number& n);
std::string unexpected_unsigned(uint64_t v);
std::string unexpected_signed(int64_t v);
std::string unexpected_float(double v);

std::string invalid_type_message(std::string_view found, std::string_view expected);
std::string invalid_value_message(std::string_view found, std::string_view expected);
std::string invalid_length_message(size_t length, std::string_view expected);
std::string missing_field_message(std::string_view key);
std::string duplicate_field_message(std::string_view key);
// "unknown variant `{name}`, expected {one of `a`, `b`, `c` | `a` or `b` | `a`}".
std::string unknown_variant_message(std::string_view name, std::span<const std::string_view> accepted);

}  // namespace tessary::json
