// The command layer's one catalogue of messages. Each "{}" is filled, in order, by
// command_message; the interface and the tests match these texts character for character.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tessary {

enum class CommandError : unsigned char {
  NotFound,         // the name as sent
  InvalidArgs,      // key, command name, decoding message
  MissingKey,       // command name, key
  BytesPayload,     // command name, key
  NotAvailableYet,  // command name
  Unanswered,
  BodyFailed,       // command name, what went wrong
  Count,
};

struct CommandErrorText {
  CommandError code;
  std::string_view text;
};

inline constexpr CommandErrorText kCommandMessages[] = {
    {CommandError::NotFound, "Command {} not found"},
    {CommandError::InvalidArgs, "invalid args `{}` for command `{}`: {}"},
    {CommandError::MissingKey, "command {} missing required key {}"},
    {CommandError::BytesPayload,
     "command {} expected a value for key {} but the IPC call used a bytes payload"},
    {CommandError::NotAvailableYet, "Command {} is not available yet."},
    // A call whose every holder let go of it unanswered (a body that forgot to answer) still
    // settles the interface's promise instead of leaving it pending for ever.
    {CommandError::Unanswered, "The command ended without an answer."},
    // An exception escaping a body stops at the dispatch boundary; the program keeps running.
    {CommandError::BodyFailed, "Command {} failed: {}"},
};
static_assert(std::size(kCommandMessages) == static_cast<size_t>(CommandError::Count));

// The text with its placeholders filled in order; missing arguments leave "{}" in place.
std::string command_message(CommandError code, std::initializer_list<std::string_view> args = {});

inline Error command_error(CommandError code, std::initializer_list<std::string_view> args = {}) {
  return Error{command_message(code, args)};
}

// "Command {name} is not available yet.": the answer of every command whose body is still to
// be built, so the interface sees a clear failure rather than a silent success.
inline Error not_available_yet(std::string_view command) {
  return command_error(CommandError::NotAvailableYet, {command});
}

}  // namespace tessary
