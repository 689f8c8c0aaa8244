// Key identification shared by the records' named look-ups: the field position a key selects
// in a record's table, by its key or one of its further keys; none for a skipped key.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "json/record.h"

namespace tessary::records_detail {

template <json::Record R>
std::optional<size_t> identify_field(std::string_view key) {
  const int index = json::detail::identify_field<R>(key);
  if (index < 0) return std::nullopt;
  return static_cast<size_t>(index);
}

}  // namespace tessary::records_detail
