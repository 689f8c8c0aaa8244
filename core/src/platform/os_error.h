// The operating system's wording of a failure, as every file message of the core shows it.
#pragma once

#include <string>

#include "common/result.h"

namespace tessary {

// "{message} (os error {number})", with glibc's message for the error number, for example
// "No such file or directory (os error 2)".
std::string os_error_text(int error_number);

// The same text as an Error, for the common `return os_error(errno);`.
Error os_error(int error_number);

}  // namespace tessary
