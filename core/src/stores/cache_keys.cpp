/*
 * Builds and takes apart the "|"-joined cache keys and the page numbers inside them. Joining puts
 * one separator between parts, and splitting insists on an exact count, so a part that itself
 * holds "|" shifts every later part and fails the count check.
 */
#include "stores/cache_keys.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace tessary {

std::string join_key_parts(std::initializer_list<std::string_view> parts) {
  // parts.size() bytes on top of the parts leaves room for the separators, with one byte to spare:
  // {"a","bc"} reserves 6 for "a|bc".
  size_t length = parts.size();
  for (std::string_view part : parts) length += part.size();
  std::string key;
  key.reserve(length);
  bool first = true;
  for (std::string_view part : parts) {
    if (!first) key.push_back(kKeyPartSeparator);
    key.append(part);
    first = false;
  }
  return key;
}

size_t key_part_count(std::string_view key) {
  return static_cast<size_t>(std::count(key.begin(), key.end(), kKeyPartSeparator)) + 1;
}

bool split_key_exactly(std::string_view key, std::span<std::string_view> parts) {
  size_t start = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    const size_t end = key.find(kKeyPartSeparator, start);
    const bool last = i + 1 == parts.size();
    // Each part except the last must end at a separator, and the last must reach the end of the
    // key. With 2 slots, "a|b|c" finds another separator for its last slot and fails, and "a" runs
    // out of separators before its last slot and fails too.
    if (last != (end == std::string_view::npos)) return false;
    parts[i] = key.substr(start, last ? std::string_view::npos : end - start);
    start = end + 1;
  }
  return true;
}

std::string_view first_key_part(std::string_view key) {
  return key.substr(0, key.find(kKeyPartSeparator));
}

std::string page_number_text(uint32_t page) { return std::to_string(page); }

std::optional<uint32_t> parse_page_number(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // from_chars takes neither sign, so "+-3" and "++3" fail here as they should.
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Overflow comes back as a non-zero errc, so "4294967296" gives nothing, and trailing text such
  // as "12a" stops short of the end.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace tessary
