#include "engine/engine_messages.h"

namespace tessary {

std::string fill_placeholders(std::string_view pattern,
                              std::initializer_list<std::string_view> args) {
  size_t length = pattern.size();
  for (std::string_view arg : args) length += arg.size();
  std::string out;
  out.reserve(length);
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

std::string engine_message(EngineMessage code, std::initializer_list<std::string_view> args) {
  return fill_placeholders(kEngineMessages[static_cast<size_t>(code)].text, args);
}

}  // namespace tessary
