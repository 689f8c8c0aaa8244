/*
 * Looks up a code's text by its numeric value, so catalogue rows must keep the enum's order, then
 * fills its placeholders.
 */
#include "commands/command_error.h"

#include "common/text.h"

namespace tessary {

std::string command_message(CommandError code, std::initializer_list<std::string_view> args) {
  return fill_placeholders(kCommandMessages[static_cast<size_t>(code)].text, args);
}

}  // namespace tessary
