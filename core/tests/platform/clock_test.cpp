/*
 * Checks the system clock against std::chrono readings taken just before and just after it. Also
 * checks a fixed clock that starts at the epoch and returns the same instant until it is set or
 * advanced. Advancing carries nanoseconds into seconds in both directions.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <chrono>

namespace tessary {
namespace {

// Flattens an instant into one nanosecond count so it can be compared with std::chrono readings.
int64_t nanos_since_epoch(Timestamp t) { return t.seconds * 1'000'000'000 + t.nanos; }

TEST(SystemClock, ReadsTheSystemTimeInUtcWithSubSecondPrecision) {
  using std::chrono::duration_cast;
  using std::chrono::nanoseconds;
  const auto before =
      duration_cast<nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  const Timestamp now = system_clock().now();
  const auto after =
      duration_cast<nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  EXPECT_LE(before, nanos_since_epoch(now));
  EXPECT_GE(after, nanos_since_epoch(now));
  // The nanosecond part must stay below one second, whatever precision the system clock gives.
  EXPECT_LT(now.nanos, 1'000'000'000u);
}

struct AdvanceCase {
  Timestamp start;
  std::chrono::nanoseconds step;
  Timestamp expected;
};

class FixedClockAdvance : public ::testing::TestWithParam<AdvanceCase> {};

TEST_P(FixedClockAdvance, CarriesNanosIntoSeconds) {
  FixedClock clock(GetParam().start);
  clock.advance(GetParam().step);
  EXPECT_EQ(clock.now(), GetParam().expected) << "step " << GetParam().step.count() << "ns";
}

// A negative step borrows a second, so 10 s minus 1 ns gives 9 s and 999999999 ns. Adding 1.5 s to
// 0.6 s carries into 2 s and 0.1 s.
const AdvanceCase kAdvanceCases[] = {
    {{10, 0}, std::chrono::nanoseconds(-1), {9, 999'999'999}},
    {{0, 600'000'000}, std::chrono::milliseconds(1500), {2, 100'000'000}},
    {{1'700'000'000, 5}, std::chrono::hours(24), {1'700'086'400, 5}},
    {{9'000'000'000'000, 0}, std::chrono::seconds(1), {9'000'000'000'001, 0}},
};
INSTANTIATE_TEST_SUITE_P(Steps, FixedClockAdvance, ::testing::ValuesIn(kAdvanceCases));

TEST(FixedClock, ShowsTheInstantItIsSetTo) {
  FixedClock clock;
  EXPECT_EQ(clock.now(), (Timestamp{0, 0}));
  clock.set({1'700'000'000, 123'456'789});
  EXPECT_EQ(clock.now(), (Timestamp{1'700'000'000, 123'456'789}));
  EXPECT_EQ(clock.now(), clock.now());
}

}  // namespace
}  // namespace tessary
