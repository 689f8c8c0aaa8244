// The one road from the core to the page. Command answers (from the event-loop thread or from
// worker threads) and events (from worker threads) are put here in the order they happen and
// drained on the GTK main thread, which alone talks to the web view. Keeping both on one queue
// is what lets a progress event emitted before a reply reach the page before that reply.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tessary {

struct OutgoingReply {
  uint64_t call = 0;  // the bridge's number for the call being answered
  bool ok = false;    // ok: compact JSON; otherwise the error text
  std::string payload;
};

struct OutgoingEvent {
  std::string name;
  std::string payload_json;
};

using Outgoing = std::variant<OutgoingReply, OutgoingEvent>;

class OutgoingQueue {
 public:
  // `wake` asks the main thread to drain soon; it is called from the pushing thread, once each
  // time the queue goes from idle to holding something.
  explicit OutgoingQueue(std::function<void()> wake) : wake_(std::move(wake)) {}
  OutgoingQueue(const OutgoingQueue&) = delete;
  OutgoingQueue& operator=(const OutgoingQueue&) = delete;

  void push(Outgoing item) {
    bool first = false;
    {
      std::scoped_lock lock{mutex_};
      items_.push_back(std::move(item));
      first = !wake_pending_;
      wake_pending_ = true;
    }
    if (first && wake_) wake_();
  }

  // Everything queued so far, oldest first. Items pushed while the caller handles these wake
  // the main thread again.
  std::vector<Outgoing> take_all() {
    std::scoped_lock lock{mutex_};
    wake_pending_ = false;
    return std::exchange(items_, {});
  }

 private:
  std::function<void()> wake_;
  std::mutex mutex_;
  std::vector<Outgoing> items_;
  bool wake_pending_ = false;
};

}  // namespace tessary
