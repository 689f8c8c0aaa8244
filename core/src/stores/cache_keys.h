// The "|"-separated cache keys: joining their parts and taking them apart again. Parts are
// compared as exact bytes; nothing here trims or folds case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tessary {

inline constexpr char kKeyPartSeparator = '|';

std::string join_key_parts(std::initializer_list<std::string_view> parts);

// How many parts the key has when split at every "|" (an empty key has one).
size_t key_part_count(std::string_view key);

// Splits at every "|" into exactly `parts.size()` parts; false when the count differs.
bool split_key_exactly(std::string_view key, std::span<std::string_view> parts);

// The text before the first "|", the whole key when it has none.
std::string_view first_key_part(std::string_view key);

// A page number in decimal without leading zeros.
std::string page_number_text(uint32_t page);

// A decimal unsigned 32-bit number with an optional leading "+": "+12" and "012" give 12;
// "", "+", "-3", "12a" and "4294967296" give nothing.
std::optional<uint32_t> parse_page_number(std::string_view text);

}  // namespace tessary
