// The program's start: the generated context built on a thread of its own, the application
// assembled on the main thread (which is the event-loop thread for the whole run), the ready
// step, and the loop until the window is closed.
#pragma once

#include <string_view>

namespace tessary {

// Exit status of every failed start.
inline constexpr int kFailedStartStatus = 101;

// Writes the text and a line break to the standard error stream and ends the process with
// status 101. No dialog is shown.
[[noreturn]] void fatal(std::string_view text);

// Builds and runs the application; returns the process's exit status once the window closed.
int run(int argc, char** argv);

}  // namespace tessary
