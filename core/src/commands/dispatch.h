// The command handler: matches a call's name against the table and answers it. Synchronous
// commands are decoded, run and answered on the calling thread (the event-loop thread in the
// program) before invoke returns; asynchronous ones are moved whole into a worker task, which
// decodes, runs and answers from its worker thread. Every call is answered exactly once.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "commands/app_handle.h"
#include "commands/command_row.h"
#include "commands/command_table.h"
#include "commands/responder.h"
#include "commands/worker_pool.h"
#include "json/value.h"

namespace tessary {

// Enough for the interface's concurrent model requests (pages ahead, a look-up, a chat) to
// run side by side; the work is waiting on the network, not the processor.
inline constexpr size_t kDefaultWorkerThreads = 8;

// "Command {name} not found": the answer to a name that is not a command.
std::string command_not_found_message(std::string_view name);

class CommandHandler {
 public:
  CommandHandler(AppHandle& app, size_t worker_threads);
  // A handler over another table (sorted by name), for tests of the dispatch itself.
  CommandHandler(AppHandle& app, size_t worker_threads, std::span<const CommandEntry> table);
  CommandHandler(const CommandHandler&) = delete;
  CommandHandler& operator=(const CommandHandler&) = delete;
  // Answers every asynchronous call still pending before it returns.
  ~CommandHandler();

  // True for a command of the table, whatever happens afterwards. False for any other name:
  // the responder is then left unanswered (and dismissed), and the caller rejects the call
  // with command_not_found_message(name) through its own channel.
  // `args` is nothing when the call used a raw bytes payload instead of JSON.
  bool invoke(std::string_view name, std::optional<json::Value> args, Responder responder);

  // Returns once every asynchronous call made so far has been answered.
  void wait_idle();

 private:
  AppHandle& app_;
  std::span<const CommandEntry> table_;
  WorkerPool workers_;
};

// Runs one row on the calling thread and answers the call: decoding, body, reply.
void run_command(AppHandle& app, const CommandEntry& entry,
                 const std::optional<json::Value>& args, Responder& responder);

}  // namespace tessary
