/*
 * Backs each Responder with one shared State holding the sink and an atomic answered flag.
 * resolve, reject and dismiss each claim the flag first, so only the first of them can reach the
 * sink. When the last copy is destroyed, the State rejects a call that was never claimed.
 */
#include "commands/responder.h"

#include <atomic>
#include <utility>

#include "commands/command_error.h"

namespace tessary {

struct Responder::State {
  explicit State(Sink s) : sink(std::move(s)) {}
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() {
    if (claim() && sink) sink(false, command_message(CommandError::Unanswered));
  }

  // True for exactly one caller: the one that may answer.
  bool claim() { return !answered.exchange(true, std::memory_order_acq_rel); }

  Sink sink;
  std::atomic<bool> answered{false};
};

Responder::Responder(Sink sink) : state_(std::make_shared<State>(std::move(sink))) {}

void Responder::resolve(std::string compact_json) {
  // A moved-from Responder has no state, so this does nothing.
  if (state_ && state_->claim() && state_->sink) state_->sink(true, std::move(compact_json));
}

void Responder::reject(std::string message) {
  if (state_ && state_->claim() && state_->sink) state_->sink(false, std::move(message));
}

bool Responder::answered() const {
  return !state_ || state_->answered.load(std::memory_order_acquire);
}

void Responder::dismiss() {
  if (state_) state_->claim();
}

}  // namespace tessary
