/*
 * Fills the "{}" holes of a catalogue text left to right from the arguments; holes beyond the last
 * argument stay literal and extra arguments are ignored, so "{} error: {}" with one argument "X"
 * gives "X error: {}".
 */
#include "providers/exchange_messages.h"

namespace tessary {

std::string exchange_message(ExchangeMessage code, std::initializer_list<std::string_view> args) {
  const std::string_view text = kExchangeMessages[static_cast<size_t>(code)].text;
  std::string out;
  out.reserve(text.size() + 64);
  auto next = args.begin();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '{' && i + 1 < text.size() && text[i + 1] == '}' && next != args.end()) {
      out.append(*next++);
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace tessary
