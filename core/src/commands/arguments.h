// Decoding one argument of a call. The interface sends an object whose members are the
// argument keys; a present value is read by the record layer's value reader, so its messages
// ("invalid type: null, expected a string") are the ones every record gives.
//
// The kinds follow from the type a body takes:
//   T                 required: an absent key fails, null fails as a wrong type
//   std::optional<T>  optional: absent or null is none
// where T is text (std::string), uint32_t, float, a record, or std::vector of any of these.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "commands/command_error.h"
#include "common/result.h"
#include "json/record.h"
#include "json/value.h"

namespace tessary {

template <class T>
struct IsOptionalArgument : std::false_type {};
template <class T>
struct IsOptionalArgument<std::optional<T>> : std::true_type {};

// "invalid args `{key}` for command `{command}`: {message}".
inline Error invalid_args(std::string_view command, std::string_view key,
                          std::string_view message) {
  return command_error(CommandError::InvalidArgs, {key, command, message});
}

// Reads the argument `key` of `command` into `out`. `args` is nothing when the call carried a
// raw bytes payload instead of JSON; a value that is not an object has no members, so every
// key counts as absent. Members that are not keys of the command are never looked at.
template <class T>
Status decode_argument(std::string_view command, const std::optional<json::Value>& args,
                       std::string_view key, T& out) {
  if (!args) {
    return invalid_args(command, key,
                        command_message(CommandError::BytesPayload, {command, key}));
  }
  const json::Value* value = args->find(key);
  if (value == nullptr) {
    if constexpr (IsOptionalArgument<T>::value) {
      out.reset();
      return Status::success();
    } else {
      return invalid_args(command, key,
                          command_message(CommandError::MissingKey, {command, key}));
    }
  }
  std::string message;
  if (!json::Codec<T>::read_value(*value, out, message)) return invalid_args(command, key, message);
  return Status::success();
}

}  // namespace tessary
