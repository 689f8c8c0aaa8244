// The translation engine's own messages, kept once. Each "{}" is filled in order by
// engine_message. The interface and the fallback rule match these texts as substrings.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tessary {

enum class EngineMessage : unsigned char {
  NoAttempts,
  Count,
};

struct EngineMessageText {
  EngineMessage code;
  std::string_view text;
};

inline constexpr EngineMessageText kEngineMessages[] = {
    // An attempt list is never empty (it starts with the requested preset); said rather than
    // assumed should a caller ever pass one.
    {EngineMessage::NoAttempts, "No preset to try."},
};
static_assert(std::size(kEngineMessages) == static_cast<size_t>(EngineMessage::Count));

std::string engine_message(EngineMessage code, std::initializer_list<std::string_view> args = {});

inline Error engine_error(EngineMessage code, std::initializer_list<std::string_view> args = {}) {
  return Error{engine_message(code, args)};
}

}  // namespace tessary
