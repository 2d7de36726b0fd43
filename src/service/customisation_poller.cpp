/*
 * Runs the customisation poll on one background thread at a changing interval. Start ends any
 * earlier run, then gives the new thread a shared Run holding its timer and its end flag; Body
 * alternates between waiting on the timer and polling. Stopping cancels the timer, waits for the
 * flag and joins. The poller's own mutex is taken before the run's mutex, and that order must be
 * kept.
 */
#include "service/customisation_poller.h"

#include <chrono>
#include <condition_variable>
#include <thread>

#include "service/customisation.h"

namespace vq {
namespace {

// Cancelling is permanent, so each run needs a new timer from the factory.
class SteadyPollerTimer final : public PollerTimer {
 public:
  bool Wait(int periodMs) override {
    std::unique_lock lock(mutex_);
    // True when the period passed, false when cancelled. The predicate also catches a Cancel that
    // came before the wait began, and ignores spurious wake-ups.
    return !cancelled_.wait_for(lock, std::chrono::milliseconds(periodMs), [&] { return cancel_; });
  }
  void Cancel() override {
    {
      std::lock_guard lock(mutex_);
      cancel_ = true;
    }
    cancelled_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cancelled_;
  bool cancel_ = false;
};

}  // namespace

std::unique_ptr<PollerTimer> MakeSteadyPollerTimer() { return std::make_unique<SteadyPollerTimer>(); }

// One poller thread and what it shares with its owner; the thread holds it too, so a thread
// left to run after a timed-out stop never outlives its state.
struct CustomisationPoller::Run {
  std::unique_ptr<PollerTimer> timer;
  std::thread thread;
  std::mutex mutex;
  std::condition_variable ended;
  // Guarded by `mutex`; set when the loop has ended, shortly before the thread itself does.
  bool done = false;
};

CustomisationPoller::CustomisationPoller(TimerFactory timers, PollFunction poll)
    : timers_(std::move(timers)), poll_(poll ? std::move(poll) : PollFunction(PollCustomisations)) {}

CustomisationPoller::~CustomisationPoller() {
  std::lock_guard lock(mutex_);
  if (!current_) return;
  // The destructor does not wait for a poll in progress. A finished thread is joined and a busy
  // one detached, because destroying a joinable std::thread ends the process.
  current_->timer->Cancel();
  bool done;
  {
    std::lock_guard runLock(current_->mutex);
    done = current_->done;
  }
  if (done) {
    current_->thread.join();
  } else {
    current_->thread.detach();
  }
}

void CustomisationPoller::Body(Run& run, const PollFunction& poll) {
  int periodMs = kPollerPeriodMs;
  bool previousSlow = false;
  // The wait comes first, so the first poll happens one full period after the start.
  while (run.timer->Wait(periodMs)) {
    // Starts false for each poll, so one answer that does not ask for slowing brings back the
    // normal period.
    bool slow = false;
    poll(slow);
    if (slow != previousSlow) periodMs = slow ? kSlowPollerPeriodMs : kPollerPeriodMs;
    previousSlow = slow;
  }
  {
    std::lock_guard lock(run.mutex);
    run.done = true;
  }
  run.ended.notify_all();
}

void CustomisationPoller::Start() {
  std::lock_guard lock(mutex_);
  // -1 waits without a limit, so the old thread is gone before a new one can poll.
  StopLocked(-1);
  auto run = std::make_shared<Run>();
  run->timer = timers_();
  // Captures the run and a copy of the poll function rather than `this`, so a detached thread does
  // not touch a destroyed poller.
  run->thread = std::thread([run, poll = poll_] { Body(*run, poll); });
  current_ = std::move(run);
}

bool CustomisationPoller::Stop(int maxWaitMs) {
  std::lock_guard lock(mutex_);
  return StopLocked(maxWaitMs);
}

bool CustomisationPoller::StopLocked(int maxWaitMs) {
  if (!current_) return true;
  current_->timer->Cancel();
  {
    std::unique_lock runLock(current_->mutex);
    const auto done = [&] { return current_->done; };
    if (maxWaitMs < 0) {
      current_->ended.wait(runLock, done);
    } else if (!current_->ended.wait_for(runLock, std::chrono::milliseconds(maxWaitMs), done)) {
      // The run stays current with its timer cancelled: the thread ends after its present poll,
      // and a later Stop can wait for it again.
      return false;
    }
  }
  current_->thread.join();
  current_.reset();
  return true;
}

// Stays true after a timed-out Stop until the thread leaves its loop.
bool CustomisationPoller::Running() const {
  std::lock_guard lock(mutex_);
  if (!current_) return false;
  std::lock_guard runLock(current_->mutex);
  return !current_->done;
}

CustomisationPoller& ProcessPoller() {
  static CustomisationPoller poller;
  return poller;
}

void StartCustomisationPoller() { ProcessPoller().Start(); }

bool StopCustomisationPoller(int maxWaitMs) { return ProcessPoller().Stop(maxWaitMs); }

}  // namespace vq
