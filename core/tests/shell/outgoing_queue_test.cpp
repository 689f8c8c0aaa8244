/*
 * Tests that OutgoingQueue hands replies and events back through take_all in the order they were
 * pushed, and that take_all empties the queue. The callback given to the constructor is how the
 * queue wakes the main thread, and the tests count its calls. It fires once for the first push
 * after each drain, not once per push. The contention test pushes from eight threads while this
 * thread drains, then checks that each reply follows its own event.
 */
#include "shell/logic/outgoing_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>
#include <vector>

namespace tessary {
namespace {

// Turns either kind of item into one comparable string, so an ordering check can compare whole
// vectors. For example, a reply becomes "reply 7 ok []".
std::string describe(const Outgoing& item) {
  if (const auto* reply = std::get_if<OutgoingReply>(&item)) {
    return "reply " + std::to_string(reply->call) + (reply->ok ? " ok " : " error ") +
           reply->payload;
  }
  // Anything that is not a reply is read as an event; std::get throws bad_variant_access if it is
  // not one.
  const auto& event = std::get<OutgoingEvent>(item);
  return "event " + event.name + " " + event.payload_json;
}

TEST(OutgoingQueue, DeliversRepliesAndEventsInTheOrderTheyWereHandedOver) {
  OutgoingQueue queue([] {});
  queue.push(OutgoingEvent{"translation-fallback-progress", R"({"requestId":"r1"})"});
  queue.push(OutgoingReply{7, true, "[]"});
  queue.push(OutgoingReply{3, false, "Command x not found"});
  queue.push(OutgoingEvent{"translation-fallback-failure", R"({"requestId":"r1"})"});
  std::vector<std::string> seen;
  for (const Outgoing& item : queue.take_all()) seen.push_back(describe(item));
  EXPECT_EQ(seen, (std::vector<std::string>{
                      R"(event translation-fallback-progress {"requestId":"r1"})",
                      "reply 7 ok []",
                      "reply 3 error Command x not found",
                      R"(event translation-fallback-failure {"requestId":"r1"})",
                  }));
  // take_all leaves the queue empty, so a second call straight after returns nothing.
  EXPECT_TRUE(queue.take_all().empty());
}

TEST(OutgoingQueue, WakesTheMainThreadOncePerBatch) {
  int wakes = 0;
  OutgoingQueue queue([&] { ++wakes; });
  queue.push(OutgoingEvent{"a", "1"});
  queue.push(OutgoingEvent{"b", "2"});
  // The second push lands while the first is still untaken, so it does not wake again.
  EXPECT_EQ(wakes, 1);
  EXPECT_EQ(queue.take_all().size(), 2u);
  queue.push(OutgoingReply{1, true, "null"});
  // A push after take_all starts a new batch and wakes once more.
  EXPECT_EQ(wakes, 2);
}

// Worker threads emit events and then answer: each thread's event arrives before its reply,
// and nothing is lost or duplicated.
TEST(OutgoingQueue, KeepsEachThreadsOrderUnderContention) {
  std::atomic<int> wakes{0};
  OutgoingQueue queue([&] { ++wakes; });
  constexpr int kThreads = 8;
  constexpr int kCallsPerThread = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kCallsPerThread; ++i) {
        // Ids are unique across threads: thread 2, iteration 5 gives 2*500+5 = 1005. The event
        // payload carries the same number, so each reply can be matched to its event.
        const uint64_t call = static_cast<uint64_t>(t * kCallsPerThread + i);
        queue.push(OutgoingEvent{"progress", std::to_string(call)});
        queue.push(OutgoingReply{call, true, "null"});
      }
    });
  }
  std::vector<Outgoing> all;
  auto drain = [&] {
    for (Outgoing& item : queue.take_all()) all.push_back(std::move(item));
  };
  // Drain while the workers are still pushing, as the main loop does.
  const size_t total = 2u * kThreads * kCallsPerThread;
  // The loop stops once all 8 * 500 * 2 = 8000 items have arrived, so the join below never waits
  // on a drain.
  while (all.size() < total) {
    drain();
    std::this_thread::yield();
  }
  for (auto& th : threads) th.join();
  ASSERT_EQ(all.size(), 2u * kThreads * kCallsPerThread);
  std::map<uint64_t, bool> event_seen;
  for (const Outgoing& item : all) {
    if (const auto* event = std::get_if<OutgoingEvent>(&item)) {
      const uint64_t call = std::stoull(event->payload_json);
      EXPECT_FALSE(event_seen[call]) << "event twice for " << call;
      event_seen[call] = true;
    } else {
      const auto& reply = std::get<OutgoingReply>(item);
      // event_seen[...] inserts false for an id not yet seen, so a reply that arrives ahead of its
      // event fails here.
      EXPECT_TRUE(event_seen[reply.call]) << "reply " << reply.call << " overtook its event";
    }
  }
  // Wakes are only bounded from below, because how pushes group into batches depends on when the
  // drains happen to run.
  EXPECT_GE(wakes.load(), 1);
}

}  // namespace
}  // namespace tessary
