// The customisation poller: a thread of its own, started when the results page is opened, that
// asks the service every 10 s (every 300 s while the service asks it to slow down) for choices
// made on the page and applies them (PollCustomisations). At most one runs in the process.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

namespace vq {

inline constexpr int kPollerPeriodMs = 10000;
inline constexpr int kSlowPollerPeriodMs = 300000;
// How long the main window waits for the poller when it closes.
inline constexpr int kPollerQuitWaitMs = 3000;

// The poller's thread timer.
class PollerTimer {
 public:
  virtual ~PollerTimer() = default;
  // Waits one period: true when it passed, false when Cancel came first (at once when Cancel
  // was called before; every later Wait returns false at once too).
  virtual bool Wait(int periodMs) = 0;
  // Ends a Wait in progress. Safe from any thread.
  virtual void Cancel() = 0;
};

// The timer of the real program: a condition variable waiting on the steady clock.
std::unique_ptr<PollerTimer> MakeSteadyPollerTimer();

class CustomisationPoller {
 public:
  using TimerFactory = std::function<std::unique_ptr<PollerTimer>()>;
  using PollFunction = std::function<void(bool& slow)>;

  // Tests give their own timer (and poll); the program uses the defaults.
  explicit CustomisationPoller(TimerFactory timers = MakeSteadyPollerTimer, PollFunction poll = {});
  // A thread still running is asked to quit; one that does not end at once is left to the
  // process's end.
  ~CustomisationPoller();
  CustomisationPoller(const CustomisationPoller&) = delete;
  CustomisationPoller& operator=(const CustomisationPoller&) = delete;

  // Ends a running poller, waiting without a time limit, then starts a new one.
  void Start();
  // Asks the thread to quit and waits at most `maxWaitMs` (negative: without limit). True when
  // no thread runs any more. A thread that did not end in time stays this poller's, so the next
  // Start still waits for it.
  bool Stop(int maxWaitMs);
  bool Running() const;

 private:
  struct Run;
  static void Body(Run& run, const PollFunction& poll);
  bool StopLocked(int maxWaitMs);

  TimerFactory timers_;
  PollFunction poll_;
  mutable std::mutex mutex_;  // Start and Stop, one at a time
  std::shared_ptr<Run> current_;
};

// The process's poller (with the steady timer and PollCustomisations).
CustomisationPoller& ProcessPoller();
// Called by the main window after it opened the results page.
void StartCustomisationPoller();
// Called by the main window when it closes outside the background detector mode.
bool StopCustomisationPoller(int maxWaitMs = kPollerQuitWaitMs);

}  // namespace vq
