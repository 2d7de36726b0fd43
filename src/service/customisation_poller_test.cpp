/*
 * Drives the poller's thread step by step through a timer that the test ticks, so periods of ten
 * seconds and five minutes are checked without waiting for them. The factory given to the poller
 * keeps a shared handle to each timer, through which the test ticks it, reads its periods and sees
 * its cancellation while the poller's thread blocks in it. The start of the next wait is the sign
 * that the poll before it has finished. Where no poll function is given, the default poll runs
 * against the fake HTTP handler and its queue of answers.
 */
#include "service/customisation_poller.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>

#include "platform/fake/fake_platform.h"
#include "service/customisation.h"
#include "service/service_address.h"
#include "support/temp_dir.h"

namespace vq {
namespace {

using ::testing::ElementsAre;
using namespace std::chrono_literals;

// A thread timer the test drives: each Wait records its period and returns when the test
// ticks (true) or the poller is cancelled (false).
class ManualTimer {
 public:
  bool Wait(int periodMs) {
    std::unique_lock lock(mutex_);
    periods_.push_back(periodMs);
    changed_.notify_all();
    // This wait's own number: it ends once that many ticks were given in total, so the second wait
    // needs ticks_ to be 2 and a tick given early is not lost.
    const std::size_t mine = periods_.size();
    changed_.wait(lock, [&] { return cancelled_ || ticks_ >= mine; });
    // Cancellation wins over a tick that has also come.
    return !cancelled_;
  }
  void Cancel() {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    changed_.notify_all();
  }
  void Tick() {
    std::lock_guard lock(mutex_);
    ++ticks_;
    changed_.notify_all();
  }
  // Waits until the poller has started its `count`-th wait; false after 20 s.
  bool AwaitWait(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 20s, [&] { return periods_.size() >= count; });
  }
  std::vector<int> periods() {
    std::lock_guard lock(mutex_);
    return periods_;
  }
  bool cancelled() {
    std::lock_guard lock(mutex_);
    return cancelled_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int> periods_;
  std::size_t ticks_ = 0;
  bool cancelled_ = false;
};

// The poller owns its timer through a unique_ptr; this wrapper lets the test keep the state behind
// it, which stays readable after the poller has dropped the timer.
class ForwardingTimer final : public PollerTimer {
 public:
  explicit ForwardingTimer(std::shared_ptr<ManualTimer> timer) : timer_(std::move(timer)) {}
  bool Wait(int periodMs) override { return timer_->Wait(periodMs); }
  void Cancel() override { timer_->Cancel(); }

 private:
  std::shared_ptr<ManualTimer> timer_;
};

// Hands out one manual timer per started thread.
struct Timers {
  std::vector<std::shared_ptr<ManualTimer>> made;
  std::mutex mutex;
  CustomisationPoller::TimerFactory Factory() {
    // Captures this, so the Timers object must outlive the poller that holds the factory.
    return [this] {
      auto timer = std::make_shared<ManualTimer>();
      std::lock_guard lock(mutex);
      made.push_back(timer);
      return std::make_unique<ForwardingTimer>(timer);
    };
  }
  std::shared_ptr<ManualTimer> operator[](std::size_t i) {
    std::lock_guard lock(mutex);
    return made.at(i);
  }
};

class PollerTest : public ::testing::Test {
 protected:
  PollerTest() {
    platform_.paths.SetRoot(dir_.path());
    previousBase_ = ServiceAddress();
    SetServiceAddress("http://service.test/");
    platform_.http.SetHandler([this](const HttpRequestRecord&) {
      // The poller's thread takes answers here while the test's thread may be adding them.
      std::lock_guard lock(mutex_);
      if (answers_.empty()) return HttpResponse{};
      HttpResponse next{true, 200, answers_.front()};
      answers_.pop_front();
      return next;
    });
  }
  ~PollerTest() override { SetServiceAddress(previousBase_); }
  void Answer(std::string body) {
    std::lock_guard lock(mutex_);
    answers_.push_back(std::move(body));
  }

  testing::TempDir dir_;
  FakePlatform platform_;
  Timers timers_;
  std::mutex mutex_;
  std::deque<std::string> answers_;
  std::string previousBase_;
};

TEST_F(PollerTest, PeriodIsTenSecondsOrFiveMinutesWhileTheServiceAsksToSlowDown) {
  Answer("{\"wc\":0}");
  Answer("{\"wc\":0,\"dy\":0}");
  Answer("{\"wc\":1}");
  Answer("");  // no answer: the normal pace
  Answer("{\"wc\":0}");
  CustomisationPoller poller(timers_.Factory());
  poller.Start();
  ASSERT_TRUE(timers_[0]->AwaitWait(1));
  for (std::size_t tick = 1; tick <= 5; ++tick) {
    timers_[0]->Tick();
    // Without this the next tick could come while the poll is still running, and Stop could end
    // the thread before the last poll.
    ASSERT_TRUE(timers_[0]->AwaitWait(tick + 1));
  }
  EXPECT_TRUE(poller.Running());
  EXPECT_TRUE(poller.Stop(-1));
  EXPECT_FALSE(poller.Running());
  // The first wait comes before any poll and has the normal period. The others follow the answers
  // in order: 0, 0, 1, none and 0 give 300000, 300000, 10000, 10000 and 300000.
  EXPECT_THAT(timers_[0]->periods(), ElementsAre(10000, 300000, 300000, 10000, 10000, 300000));
  EXPECT_EQ(platform_.http.requests().size(), 5u);
}

TEST_F(PollerTest, StartingAgainEndsThePreviousPollerFirst) {
  std::atomic<int> polls{0};
  CustomisationPoller poller(timers_.Factory(), [&](bool&) { ++polls; });
  poller.Start();
  ASSERT_TRUE(timers_[0]->AwaitWait(1));
  timers_[0]->Tick();
  ASSERT_TRUE(timers_[0]->AwaitWait(2));
  poller.Start();
  EXPECT_TRUE(timers_[0]->cancelled());
  ASSERT_TRUE(timers_[1]->AwaitWait(1));
  EXPECT_TRUE(poller.Running());
  // The second Start cancelled a wait in progress, and a cancelled wait is not followed by a poll.
  EXPECT_EQ(polls, 1);
  // The first thread has ended: its timer sees no further wait.
  EXPECT_EQ(timers_[0]->periods().size(), 2u);
  EXPECT_TRUE(poller.Stop(kPollerQuitWaitMs));
  EXPECT_TRUE(poller.Stop(0)) << "nothing left to stop";
}

TEST_F(PollerTest, StopWaitsOnlyAsLongAsAllowedForAPollInProgress) {
  std::mutex gate;
  std::condition_variable opened;
  bool open = false, entered = false;
  CustomisationPoller poller(timers_.Factory(), [&](bool&) {
    std::unique_lock lock(gate);
    entered = true;
    opened.notify_all();
    opened.wait(lock, [&] { return open; });
  });
  poller.Start();
  ASSERT_TRUE(timers_[0]->AwaitWait(1));
  timers_[0]->Tick();
  {
    std::unique_lock lock(gate);
    ASSERT_TRUE(opened.wait_for(lock, 20s, [&] { return entered; }));
  }
  // Cancelling ends a wait, not a poll, so the 20 ms run out while the poll is held at the gate.
  EXPECT_FALSE(poller.Stop(20));
  EXPECT_TRUE(poller.Running());
  {
    std::lock_guard lock(gate);
    open = true;
  }
  opened.notify_all();
  EXPECT_TRUE(poller.Stop(-1));
  EXPECT_FALSE(poller.Running());
}

TEST_F(PollerTest, ThePollerOfTheProcessStartsAndStops) {
  EXPECT_TRUE(StopCustomisationPoller());
  StartCustomisationPoller();
  EXPECT_TRUE(ProcessPoller().Running());
  EXPECT_TRUE(StopCustomisationPoller());
  EXPECT_FALSE(ProcessPoller().Running());
}

TEST(SteadyPollerTimerTest, WaitsThePeriodUnlessCancelled) {
  auto timer = MakeSteadyPollerTimer();
  EXPECT_TRUE(timer->Wait(1));
  std::thread canceller([&] {
    std::this_thread::sleep_for(10ms);
    timer->Cancel();
  });
  // The result is the same if Cancel comes before this wait begins, so the test does not depend on
  // the 10 ms.
  EXPECT_FALSE(timer->Wait(600000));
  canceller.join();
  EXPECT_FALSE(timer->Wait(600000)) << "a cancelled timer never waits again";
}

}  // namespace
}  // namespace vq
