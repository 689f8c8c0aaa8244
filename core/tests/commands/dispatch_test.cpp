// How calls are answered: synchronous ones before invoke returns, asynchronous ones from a
// worker, each exactly once, independently of one another.
#include "commands/dispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "command_test_app.h"
#include "commands/command_row.h"
#include "commands/responder.h"
#include "commands/worker_pool.h"

namespace tessary {
namespace {

using command_test::AnswerLog;
using command_test::arguments;
using command_test::TestApp;

// The slow call waits, on its worker, until the quick one has been answered.
std::promise<void>* g_quick_answered = nullptr;
// Counts how often slow_echo has begun, so the test can wait until the slow call is really running
// on a worker before it makes the quick call.
std::atomic<int> g_slow_started{0};

// Blocks its worker on the promise until the test sets it, then emits one event and answers; with
// no promise installed it answers at once.
Result<std::string> slow_echo(AppHandle& app, std::string text) {
  ++g_slow_started;
  if (g_quick_answered != nullptr) g_quick_answered->get_future().wait();
  app.events.emit("slow-progress", "\"" + text + "\"");
  return "slow " + text;
}

Result<std::string> quick_echo(AppHandle&, std::string text) { return "quick " + text; }

// A number for the calling thread, hashed from its id, so where_am_i's answer shows which thread
// ran the body.
std::string here() {
  return std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id()));
}

Result<std::string> where_am_i(AppHandle&) { return here(); }

// Throws instead of returning an error, so the test can see how the handler turns an escaped
// exception into a rejection.
Result<std::string> throws(AppHandle&) { throw std::runtime_error("disk on fire"); }

// Async rows run on the handler's workers and sync rows on the calling thread; the braced lists
// name the JSON keys that the bodies' string parameters are read from.
constexpr CommandEntry kTable[] = {
    async_command<&quick_echo>("async_quick", {"text"}),
    async_command<&slow_echo>("async_slow", {"text"}),
    async_command<&where_am_i>("async_where"),
    sync_command<&throws>("sync_throws"),
    sync_command<&where_am_i>("sync_where"),
};
// Checked at compile time, so a table that fails validation stops the build.
static_assert(is_valid_command_table(kTable));

class Dispatch : public ::testing::Test {
 protected:
  TestApp app_;
  // Four workers let the slow and the quick call hold separate workers at the same time.
  CommandHandler handler_{app_.handle(), 4, kTable};
};

TEST_F(Dispatch, SynchronousCallsAreAnsweredOnTheCallingThreadBeforeInvokeReturns) {
  AnswerLog log;
  ASSERT_TRUE(handler_.invoke("sync_where", json::Value(), log.responder()));
  ASSERT_EQ(log.answers().size(), 1u);
  EXPECT_TRUE(log.answers()[0].ok);
  // A string answer arrives JSON-encoded, hence the quotes; it matches this thread's number only
  // if the body ran on the caller.
  EXPECT_EQ(log.answers()[0].payload, "\"" + here() + "\"");
}

TEST_F(Dispatch, AsynchronousCallsRunOnAWorker) {
  AnswerLog log;
  ASSERT_TRUE(handler_.invoke("async_where", json::Value(), log.responder()));
  handler_.wait_idle();
  ASSERT_EQ(log.answers().size(), 1u);
  EXPECT_NE(log.answers()[0].payload, "\"" + here() + "\"");
}

TEST_F(Dispatch, TwoAsynchronousCallsAreAnsweredIndependently) {
  std::promise<void> quick_answered;
  g_quick_answered = &quick_answered;
  g_slow_started = 0;
  AnswerLog slow;
  AnswerLog quick;
  ASSERT_TRUE(handler_.invoke("async_slow", arguments(R"({"text":"a"})"), slow.responder()));
  // The slow call is under way on its worker and waiting when the quick one is made.
  while (g_slow_started == 0) std::this_thread::yield();
  ASSERT_TRUE(handler_.invoke("async_quick", arguments(R"({"text":"b"})"), quick.responder()));
  // Polls for up to about one second (500 × 2 ms); the quick answer must arrive while the slow
  // body is still blocked, which shows the calls do not wait on one another.
  for (int i = 0; i < 500 && quick.answers().empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(quick.answers().size(), 1u);
  EXPECT_EQ(quick.answers()[0].payload, "\"quick b\"");
  EXPECT_TRUE(slow.answers().empty());
  quick_answered.set_value();
  handler_.wait_idle();
  // Cleared after wait_idle so that no later test's slow_echo waits on this promise once it is
  // destroyed.
  g_quick_answered = nullptr;
  ASSERT_EQ(slow.answers().size(), 1u);
  EXPECT_EQ(slow.answers()[0].payload, "\"slow a\"");
  // The one event is the slow body's, and its payload is the argument as a JSON string.
  ASSERT_EQ(app_.events().events().size(), 1u);
  EXPECT_EQ(app_.events().events()[0].payload, "\"a\"");
}

TEST_F(Dispatch, EveryCallIsAnsweredExactlyOnce) {
  std::atomic<int> answers{0};
  std::atomic<int> errors{0};
  // One callback is shared by all four threads' Responders, so both counters are atomic.
  auto count = [&](bool ok, std::string) {
    ++answers;
    if (!ok) ++errors;
  };
  constexpr int kCalls = 200;
  std::vector<std::thread> callers;
  for (int t = 0; t < 4; ++t) {
    callers.emplace_back([&, t] {
      for (int i = 0; i < kCalls / 4; ++i) {
        const char* name = (i % 3 == 0) ? "async_quick" : (i % 3 == 1) ? "sync_where" : "async_where";
        // Every fifth call has arguments that do not decode.
        auto args = arguments(i % 5 == 0 ? R"({"text":5})" : R"({"text":"x"})");
        // Every name is in the table, so invoke accepts each call; failed decodes come back as
        // rejections, for example i = 0 sends async_quick with {"text":5}, which counts in errors.
        EXPECT_TRUE(handler_.invoke(name, std::move(args), Responder(count))) << t;
      }
    });
  }
  for (std::thread& c : callers) c.join();
  handler_.wait_idle();
  // 200 calls, 4 threads × 50, each answered exactly once, whichever path it took.
  EXPECT_EQ(answers, kCalls);
  EXPECT_GT(errors, 0);
}

TEST_F(Dispatch, AnUnknownNameIsLeftToTheCallerUnanswered) {
  AnswerLog log;
  // The name lacks its last letter; invoke returns false and no answer is sent, leaving the caller
  // to report the name.
  EXPECT_FALSE(handler_.invoke("async_quic", arguments("{}"), log.responder()));
  handler_.wait_idle();
  EXPECT_TRUE(log.answers().empty());
}

TEST_F(Dispatch, AnExceptionFromABodyBecomesItsAnswer) {
  AnswerLog log;
  ASSERT_TRUE(handler_.invoke("sync_throws", json::Value(), log.responder()));
  ASSERT_EQ(log.answers().size(), 1u);
  EXPECT_FALSE(log.answers()[0].ok);
  // The rejection joins the command name with the exception's what() text.
  EXPECT_EQ(log.answers()[0].payload, "Command sync_throws failed: disk on fire");
}

TEST_F(Dispatch, DestroyingTheHandlerAnswersThePendingCalls) {
  std::atomic<int> answers{0};
  {
    // With one worker the twenty calls run one after another; the count below shows each one is
    // answered by the time the destructor returns.
    CommandHandler handler(app_.handle(), 1, kTable);
    for (int i = 0; i < 20; ++i) {
      ASSERT_TRUE(handler.invoke("async_quick", arguments(R"({"text":"x"})"),
                                 Responder([&](bool, std::string) { ++answers; })));
    }
  }
  EXPECT_EQ(answers, 20);
}

TEST(ResponderTest, OnlyTheFirstAnswerCounts) {
  AnswerLog log;
  Responder responder = log.responder();
  // Copies share one answered state, so the first answer through any copy wins and later resolve
  // or reject calls are ignored.
  Responder copy = responder;
  responder.resolve("1");
  copy.reject("late");
  responder.resolve("2");
  ASSERT_EQ(log.answers().size(), 1u);
  EXPECT_EQ(log.answers()[0].payload, "1");
  EXPECT_TRUE(copy.answered());
}

TEST(ResponderTest, ACallNobodyAnsweredIsRejectedWhenItsLastHolderLetsGo) {
  AnswerLog log;
  {
    Responder responder = log.responder();
    Responder copy = responder;
  }
  ASSERT_EQ(log.answers().size(), 1u);
  EXPECT_FALSE(log.answers()[0].ok);
  EXPECT_EQ(log.answers()[0].payload, "The command ended without an answer.");

  AnswerLog dismissed;
  // dismiss lets the responder go without sending anything, not even that fixed rejection.
  dismissed.responder().dismiss();
  EXPECT_TRUE(dismissed.answers().empty());
}

TEST(WorkerPoolTest, RunsTasksSideBySideAndWaitsForAll) {
  WorkerPool pool(3);
  std::atomic<int> running{0};
  std::atomic<int> peak{0};
  std::atomic<int> done{0};
  for (int i = 0; i < 3; ++i) {
    pool.submit(make_worker_task([&] {
      const int now = ++running;
      int seen = peak.load();
      // Raises peak to now unless another thread has already raised it higher;
      // compare_exchange_weak reloads seen when it fails and may fail spuriously, hence the loop.
      while (now > seen && !peak.compare_exchange_weak(seen, now)) {
      }
      // Wait for all three to be running at once (or give up after a while).
      for (int spin = 0; spin < 2000 && peak < 3; ++spin) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      --running;
      ++done;
    }));
  }
  pool.wait_idle();
  EXPECT_EQ(done, 3);
  // Peak reaches 3 only if the pool ran all three tasks at once.
  EXPECT_EQ(peak, 3);
}

}  // namespace
}  // namespace tessary
