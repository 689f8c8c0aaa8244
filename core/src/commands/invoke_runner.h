// The loop of the headless command runner (tools/tessary_invoke.cpp): JSON lines in, JSON
// lines out, through the same command handler as the program.
//
// Each input line is one call: {"id": any, "cmd": "name", "args": any}. A missing "args" is
// no arguments value at all (every key absent); a "bytes" member (any value) in its place makes
// the call arrive as a raw bytes payload. Blank lines are skipped.
//
// Each output line is one answer, {"id": same, "ok": value} or {"id": same, "error": "text"},
// or one event, {"event": "name", "payload": value}, in the order they were handed over, as
// the program's one delivery queue would show them to the interface.
#pragma once

#include <iosfwd>
#include <mutex>
#include <string>
#include <string_view>

#include "commands/app_handle.h"
#include "commands/dispatch.h"

namespace tessary {

// Writes whole lines from any thread, one at a time, flushed as they are written.
class JsonLineOutput final : public EventEmitter {
 public:
  explicit JsonLineOutput(std::ostream& out) : out_(out) {}

  void emit(std::string_view event, std::string payload_json) override;
  // `id_json` and an ok `payload` are compact JSON; an error payload is the text itself.
  void answer(std::string_view id_json, bool ok, std::string_view payload);

 private:
  void write_line(const std::string& line);

  std::mutex mutex_;
  std::ostream& out_;
};

// Runs every call of `in` in input order (synchronous ones are answered before the next line
// is read), then waits until every asynchronous call has been answered.
void run_command_lines(std::istream& in, JsonLineOutput& out, CommandHandler& handler);

}  // namespace tessary
