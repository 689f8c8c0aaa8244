// "Now" for the stores: the system clock's current instant in UTC at its full precision
// (nanoseconds on Linux). Behind an interface so tests can fix the time they check.
#pragma once

#include <chrono>
#include <mutex>

#include "json/timestamp.h"

namespace tessary {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Timestamp now() const = 0;
};

// CLOCK_REALTIME, which counts UTC seconds since the epoch.
class SystemClock final : public Clock {
 public:
  Timestamp now() const override;
};

// The process-wide system clock, for the program's own wiring.
Clock& system_clock();

// A clock for tests that shows a set instant until told otherwise. Safe to read from worker
// threads while a test moves it.
class FixedClock final : public Clock {
 public:
  explicit FixedClock(Timestamp start = {}) : now_(start) {}
  Timestamp now() const override;
  void set(Timestamp instant);
  void advance(std::chrono::nanoseconds step);

 private:
  mutable std::mutex mutex_;
  Timestamp now_;
};

}  // namespace tessary
