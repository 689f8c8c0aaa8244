#include "platform/os_error.h"

#include <string.h>

#include <array>

namespace tessary {
namespace {

// glibc offers two strerror_r: the GNU one returns the text (maybe not in our buffer), the
// POSIX one fills the buffer and returns a status. Overloads pick whichever the headers declare.
[[maybe_unused]] const char* message_from(char* result, const char* /*buffer*/) { return result; }
[[maybe_unused]] const char* message_from(int status, const char* buffer) {
  return status == 0 ? buffer : "Unknown error";
}

}  // namespace

std::string os_error_text(int error_number) {
  std::array<char, 256> buffer{};
  const char* message =
      message_from(strerror_r(error_number, buffer.data(), buffer.size()), buffer.data());
  std::string text = message;
  text += " (os error ";
  text += std::to_string(error_number);
  text += ')';
  return text;
}

Error os_error(int error_number) { return make_error(os_error_text(error_number)); }

}  // namespace tessary
