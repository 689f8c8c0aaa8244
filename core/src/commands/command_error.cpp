#include "commands/command_error.h"

namespace tessary {

std::string command_message(CommandError code, std::initializer_list<std::string_view> args) {
  const std::string_view pattern = kCommandMessages[static_cast<size_t>(code)].text;
  std::string out;
  out.reserve(pattern.size() + 32);
  auto next = args.begin();
  size_t at = 0;
  while (at < pattern.size()) {
    const size_t hole = pattern.find("{}", at);
    if (hole == std::string_view::npos || next == args.end()) {
      out.append(pattern.substr(at));
      break;
    }
    out.append(pattern.substr(at, hole - at));
    out.append(*next++);
    at = hole + 2;
  }
  return out;
}

}  // namespace tessary
