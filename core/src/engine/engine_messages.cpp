/*
 * Indexes the table by the enum's value, so the rows must stay in enum order. The header's
 * static_assert checks only their count.
 */
#include "engine/engine_messages.h"

#include "common/text.h"

namespace tessary {

std::string engine_message(EngineMessage code, std::initializer_list<std::string_view> args) {
  return fill_placeholders(kEngineMessages[static_cast<size_t>(code)].text, args);
}

}  // namespace tessary
