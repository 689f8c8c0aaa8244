/*
 * The current instant comes either from the OS real-time clock or from a settable test clock.
 * system_clock hands out one function-local SystemClock. FixedClock guards its instant with a
 * mutex, so now, set and advance may be called from different threads.
 */
#include "platform/clock.h"

#include <time.h>

namespace tessary {
namespace {

constexpr int64_t kNanosPerSecond = 1'000'000'000;

// Adds in seconds and nanoseconds apart, so no instant overflows a 64-bit nanosecond count.
Timestamp add(Timestamp start, std::chrono::nanoseconds step) {
  // Integer division and % truncate toward zero, so the remainder has the sign of the step. From
  // {5 s, 900 ms} a step of -1.2 s gives 4 s and 700 ms, while a step of +300 ms gives 5 s and
  // 1200 ms, which the next loop turns into {6 s, 200 ms}.
  int64_t seconds = start.seconds + step.count() / kNanosPerSecond;
  int64_t nanos = static_cast<int64_t>(start.nanos) + step.count() % kNanosPerSecond;
  while (nanos < 0) {
    nanos += kNanosPerSecond;
    seconds -= 1;
  }
  while (nanos >= kNanosPerSecond) {
    nanos -= kNanosPerSecond;
    seconds += 1;
  }
  return Timestamp{seconds, static_cast<uint32_t>(nanos)};
}

}  // namespace

Timestamp SystemClock::now() const {
  struct timespec spec {};
  ::clock_gettime(CLOCK_REALTIME, &spec);
  // POSIX keeps tv_nsec below one second, so the narrowing to uint32_t keeps its value.
  return Timestamp{static_cast<int64_t>(spec.tv_sec), static_cast<uint32_t>(spec.tv_nsec)};
}

Clock& system_clock() {
  static SystemClock instance;
  return instance;
}

Timestamp FixedClock::now() const {
  std::scoped_lock lock{mutex_};
  return now_;
}

void FixedClock::set(Timestamp instant) {
  std::scoped_lock lock{mutex_};
  now_ = instant;
}

void FixedClock::advance(std::chrono::nanoseconds step) {
  std::scoped_lock lock{mutex_};
  now_ = add(now_, step);
}

}  // namespace tessary
