#include "commands/dispatch.h"

#include <exception>
#include <utility>

#include "commands/command_error.h"

namespace tessary {

std::string command_not_found_message(std::string_view name) {
  return command_message(CommandError::NotFound, {name});
}

void run_command(AppHandle& app, const CommandEntry& entry,
                 const std::optional<json::Value>& args, Responder& responder) {
  // Bodies report failures as values; this only keeps an unexpected exception (memory
  // exhausted while reading a huge book) from ending the program or leaving the call open.
  try {
    Result<std::string> reply = entry.run(app, entry, args);
    if (reply) {
      responder.resolve(std::move(reply).value());
    } else {
      responder.reject(std::move(reply).take_error().message);
    }
  } catch (const std::exception& e) {
    responder.reject(command_message(CommandError::BodyFailed, {entry.name, e.what()}));
  } catch (...) {
    responder.reject(command_message(CommandError::BodyFailed, {entry.name, "unknown error"}));
  }
}

CommandHandler::CommandHandler(AppHandle& app, size_t worker_threads)
    : CommandHandler(app, worker_threads, command_table()) {}

CommandHandler::CommandHandler(AppHandle& app, size_t worker_threads,
                               std::span<const CommandEntry> table)
    : app_(app), table_(table), workers_(worker_threads) {}

CommandHandler::~CommandHandler() { workers_.wait_idle(); }

bool CommandHandler::invoke(std::string_view name, std::optional<json::Value> args,
                            Responder responder) {
  const CommandEntry* entry = find_command(table_, name);
  if (entry == nullptr) {
    responder.dismiss();
    return false;
  }
  if (entry->mode == CommandMode::Synchronous) {
    run_command(app_, *entry, args, responder);
    return true;
  }
  // The task takes the whole call and decodes nothing here.
  workers_.submit(make_worker_task(
      [this, entry, args = std::move(args), responder = std::move(responder)]() mutable {
        run_command(app_, *entry, args, responder);
      }));
  return true;
}

void CommandHandler::wait_idle() { workers_.wait_idle(); }

}  // namespace tessary
