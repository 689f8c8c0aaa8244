// The table of the 42 commands, sorted by name so a call is matched by binary search. Names
// are compared byte for byte: exact, case-sensitive, no trimming, no prefix matching.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "commands/command_row.h"

namespace tessary {

inline constexpr size_t kSynchronousCommandCount = 32;
inline constexpr size_t kAsynchronousCommandCount = 10;

// The program's table, sorted by name, each name once.
std::span<const CommandEntry> command_table();

// The row named exactly `name` in a table sorted by name, or null.
const CommandEntry* find_command(std::span<const CommandEntry> table, std::string_view name);

// Whether a table is sorted by name with every name once (what find_command relies on).
constexpr bool is_valid_command_table(std::span<const CommandEntry> table) {
  for (size_t i = 1; i < table.size(); ++i) {
    if (!(table[i - 1].name < table[i].name)) return false;
  }
  return true;
}

}  // namespace tessary
