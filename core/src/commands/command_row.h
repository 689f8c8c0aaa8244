// One row of the command table: the command's name, whether it runs at once or as a task, the
// keys of its arguments in decoding order, and a runner that decodes them and calls the body.
//
// A body is a plain function of the application handle and the decoded values:
//
//   Result<AppSettings> cmd_save_app_settings(AppHandle& app, AppSettings settings);
//   sync_command<&cmd_save_app_settings>("save_app_settings", {"settings"}),
//
// The argument kinds come from the body's parameter types (commands/arguments.h) and the reply
// form from its result: Status for nothing (null), Result<T> for T's reply form
// (commands/reply.h).
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "commands/app_handle.h"
#include "commands/arguments.h"
#include "commands/reply.h"
#include "common/result.h"
#include "json/value.h"

namespace tessary {

enum class CommandMode : unsigned char {
  Synchronous,   // decoded, run and answered on the calling thread before invoke returns
  Asynchronous,  // moved whole into a worker task, which decodes, runs and answers
};

// The most arguments any command takes (translate_page_text).
inline constexpr size_t kMaxCommandArgs = 10;

struct CommandEntry;

// Decodes the arguments, runs the body and writes the reply: the compact JSON text of the
// success value, or the one error text the call is rejected with.
using CommandRunner = Result<std::string> (*)(AppHandle& app, const CommandEntry& entry,
                                              const std::optional<json::Value>& args);

struct CommandEntry {
  std::string_view name;
  CommandMode mode = CommandMode::Synchronous;
  CommandRunner run = nullptr;
  std::array<std::string_view, kMaxCommandArgs> keys{};
  size_t key_count = 0;

  constexpr std::span<const std::string_view> arg_keys() const {
    return std::span<const std::string_view>(keys.data(), key_count);
  }
};

namespace command_detail {

template <class F>
struct BodyTraits;

template <class Ret, class... Params>
struct BodyTraits<Ret (*)(AppHandle&, Params...)> {
  static constexpr size_t kArity = sizeof...(Params);
  using Values = std::tuple<std::remove_cvref_t<Params>...>;
  using Return = Ret;
};

template <class Values, size_t... I>
Status decode_all([[maybe_unused]] const CommandEntry& entry,
                  [[maybe_unused]] const std::optional<json::Value>& args,
                  [[maybe_unused]] Values& values, std::index_sequence<I...>) {
  Status status;
  // In the table's order; the first failure stops the decoding.
  static_cast<void>(
      ((status = decode_argument(entry.name, args, entry.keys[I], std::get<I>(values)),
        status.ok()) &&
       ...));
  return status;
}

template <auto Body>
Result<std::string> run_row(AppHandle& app, const CommandEntry& entry,
                            const std::optional<json::Value>& args) {
  using Traits = BodyTraits<decltype(Body)>;
  typename Traits::Values values{};
  Status decoded = decode_all(entry, args, values, std::make_index_sequence<Traits::kArity>{});
  if (!decoded) return std::move(decoded).take_error();
  auto reply = std::apply(
      [&](auto&... v) { return Body(app, std::move(v)...); }, values);
  if (!reply) return std::move(reply).take_error();
  if constexpr (std::is_same_v<typename Traits::Return, Status>) {
    return std::string(kNullReply);
  } else {
    return encode_reply(reply.value());
  }
}

template <auto Body>
constexpr CommandEntry make_row(std::string_view name, CommandMode mode,
                                std::initializer_list<std::string_view> keys) {
  using Traits = BodyTraits<decltype(Body)>;
  static_assert(Traits::kArity <= kMaxCommandArgs);
  // Evaluated while the table is compiled: a row whose keys do not match its body's
  // parameters does not build.
  if (keys.size() != Traits::kArity) throw "a command row needs one key per body parameter";
  CommandEntry entry{name, mode, &run_row<Body>, {}, keys.size()};
  size_t i = 0;
  for (std::string_view key : keys) entry.keys[i++] = key;
  return entry;
}

}  // namespace command_detail

template <auto Body>
constexpr CommandEntry sync_command(std::string_view name,
                                    std::initializer_list<std::string_view> keys = {}) {
  return command_detail::make_row<Body>(name, CommandMode::Synchronous, keys);
}

template <auto Body>
constexpr CommandEntry async_command(std::string_view name,
                                     std::initializer_list<std::string_view> keys = {}) {
  return command_detail::make_row<Body>(name, CommandMode::Asynchronous, keys);
}

}  // namespace tessary
