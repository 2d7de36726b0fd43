// A clock for tests: time stands still until a sleep or the test moves it.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/clock.h"

namespace vq {

class FakeClock final : public Clock {
 public:
  explicit FakeClock(std::int64_t now = 1'700'000'000) : nowMs_(now * 1000) {}

  std::int64_t NowSeconds() override { return nowMs_ / 1000; }
  void SleepMs(int milliseconds) override {
    {
      std::lock_guard lock(mutex_);
      sleeps_.push_back(milliseconds);
    }
    nowMs_ += milliseconds;
  }

  void SetNow(std::int64_t seconds) { nowMs_ = seconds * 1000; }
  std::vector<int> sleeps() const {
    std::lock_guard lock(mutex_);
    return sleeps_;
  }

 private:
  std::atomic<std::int64_t> nowMs_;
  mutable std::mutex mutex_;
  std::vector<int> sleeps_;
};

}  // namespace vq
