/*
 * Reads command calls line by line, hands each to the command handler, and writes every answer and
 * event back as one JSON line. run_line parses a request, takes its id (or null), chooses between
 * JSON args and a bytes payload, and wires a Responder to JsonLineOutput::answer; a name outside
 * the table is answered here instead. Every write takes one mutex, so lines from worker threads
 * never interleave. run_command_lines must end with wait_idle, because each pending responder
 * holds a reference to `out`.
 */
#include "commands/invoke_runner.h"

#include <istream>
#include <optional>
#include <ostream>
#include <utility>

#include "json/record.h"
#include "json/value.h"
#include "json/writer.h"

namespace tessary {
namespace {

constexpr std::string_view kNullId = "null";

std::string line_failure(size_t line_number, std::string_view reason) {
  return "tessary-invoke: line " + std::to_string(line_number) + ": " + std::string(reason);
}

bool is_blank(std::string_view line) {
  return line.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

void run_line(std::string_view line, size_t line_number, JsonLineOutput& out,
              CommandHandler& handler) {
  Result<json::Value> request = json::parse_value(line);
  if (!request) {
    out.answer(kNullId, false, line_failure(line_number, request.error()));
    return;
  }
  const json::Value* id = request->find("id");
  // The id is echoed back exactly as it was written in JSON, so an id of 7 answers as 7 and an id
  // of "a" answers as "a"; a request with no id answers with null.
  std::string id_json = id ? json::write_compact(*id) : std::string(kNullId);
  const json::Value* cmd = request->find("cmd");
  if (cmd == nullptr || !cmd->is_string()) {
    out.answer(id_json, false,
               line_failure(line_number, "a request is {\"id\": any, \"cmd\": \"name\", \"args\": any}"));
    return;
  }
  std::optional<json::Value> args;
  // Any "bytes" member leaves args empty, which the handler takes as a raw bytes payload.
  // Otherwise a missing "args" becomes a default-constructed Value.
  if (request->find("bytes") == nullptr) {
    const json::Value* given = request->find("args");
    args = given ? given->clone() : json::Value();
  }
  const std::string name = cmd->as_string();
  // The sink captures `out` by reference, so `out` must outlive every asynchronous answer.
  Responder responder([&out, id_json](bool ok, std::string payload) {
    out.answer(id_json, ok, payload);
  });
  if (!handler.invoke(name, std::move(args), std::move(responder))) {
    out.answer(id_json, false, command_not_found_message(name));
  }
}

}  // namespace

void JsonLineOutput::emit(std::string_view event, std::string payload_json) {
  std::string line = "{\"event\":";
  json::append_quoted(line, event);
  line.append(",\"payload\":");
  line.append(payload_json);
  line.push_back('}');
  write_line(line);
}

void JsonLineOutput::answer(std::string_view id_json, bool ok, std::string_view payload) {
  if (ok) {
    // Written in pieces: a book's reply runs to hundreds of megabytes, not worth a copy.
    std::lock_guard lock(mutex_);
    out_ << "{\"id\":" << id_json << ",\"ok\":" << payload << "}\n";
    out_.flush();
    return;
  }
  std::string line = "{\"id\":";
  line.append(id_json);
  line.append(",\"error\":");
  json::append_quoted(line, payload);
  line.push_back('}');
  write_line(line);
}

void JsonLineOutput::write_line(const std::string& line) {
  std::lock_guard lock(mutex_);
  out_ << line << '\n';
  out_.flush();
}

void run_command_lines(std::istream& in, JsonLineOutput& out, CommandHandler& handler) {
  std::string line;
  size_t line_number = 0;
  while (std::getline(in, line)) {
    ++line_number;
    // line_number also counts blank lines, so a failure message names the physical line of the
    // input.
    if (is_blank(line)) continue;
    run_line(line, line_number, out, handler);
  }
  handler.wait_idle();
}

}  // namespace tessary
