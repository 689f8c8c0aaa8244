/*
 * Builds a settings error by putting the caller's detail in place of the first "{}" in the code's
 * message; a message without "{}" is used unchanged.
 */
#include "stores/settings_errors.h"

#include <string>

namespace tessary {

Error settings_error(SettingsError code, std::string_view detail) {
  const std::string_view text = settings_message(code);
  const size_t slot = text.find("{}");
  if (slot == std::string_view::npos) return make_error(std::string(text));
  std::string message(text.substr(0, slot));
  message += detail;
  message += text.substr(slot + 2);
  return make_error(std::move(message));
}

}  // namespace tessary
