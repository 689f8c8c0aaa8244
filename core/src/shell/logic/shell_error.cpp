/*
 * Looks up the message by the enum's value, which indexes kShellMessages directly, then fills its
 * placeholders.
 */
#include "shell/logic/shell_error.h"

#include "common/text.h"

namespace tessary {

std::string shell_message(ShellError code, std::initializer_list<std::string_view> args) {
  return fill_placeholders(kShellMessages[static_cast<size_t>(code)].text, args);
}

}  // namespace tessary
