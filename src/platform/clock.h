// Wall time and waits. Every wait the system makes goes through here, so tests never sleep.
#pragma once

#include <cstdint>

namespace vq {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since 1970-01-01 00:00 UTC.
  virtual std::int64_t NowSeconds() = 0;
  virtual void SleepMs(int milliseconds) = 0;
};

// The real clock of both builds (the standard library's system clock and sleep).
Clock& SystemClock();

}  // namespace vq
