// The answer side of one command call. Whoever holds a Responder may answer from any thread;
// the first answer goes to the sink and every later one is ignored, so a call is answered
// exactly once however its holders race. Copies share that one call.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace tessary {

class Responder {
 public:
  // ok: `payload` is the reply as compact JSON text; otherwise it is the error text.
  using Sink = std::function<void(bool ok, std::string payload)>;

  explicit Responder(Sink sink);

  void resolve(std::string compact_json);
  void reject(std::string message);

  // Whether this call has been answered (or dismissed).
  bool answered() const;

  // Marks the call answered without sending anything: for the one case where the caller
  // answers through its own channel (a name that is not a command).
  void dismiss();

 private:
  struct State;
  // When the last holder lets go of a call nobody answered, the state rejects it with
  // "The command ended without an answer." so the interface's promise never hangs.
  std::shared_ptr<State> state_;
};

}  // namespace tessary
