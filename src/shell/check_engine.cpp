/*
 * Runs one update check at a time on a worker thread and turns its result into an outcome for the
 * front ends. Start claims the running flag and clears the gate; Body then takes the data folder's
 * lock, runs the stages, stores the outcome, publishes it and reports the end. The mutex guards
 * the worker, the flag and the last outcome, while pause and cancel travel through the shared
 * gate. Destruction has to end the worker before the former platform is put back, since the check
 * uses the installed one.
 */
#include "shell/check_engine.h"

#include <chrono>

#include "pipeline/check_gate.h"
#include "pipeline/update_records.h"
#include "settings/settings_keys.h"
#include "shell/check_stages.h"

namespace vq {

// The result points into problems, so it holds only while this outcome exists and that list is
// unchanged.
const CheckProblem* CheckEngineOutcome::FirstServiceProblem() const {
  // With a results address the service answered what matters; what else failed is only noted.
  if (cancelled || !stored.ResultsUrl.empty()) return nullptr;
  for (const auto& p : problems)
    if (p.IsService()) return &p;
  return nullptr;
}

bool CheckEngineOutcome::OutcomeStored() const {
  if (cancelled || !Ran()) return true;  // nothing was to be stored
  for (const auto& p : problems)
    if (p.kind == CheckProblemKind::FileNotWritten &&
        (p.what == kStoredOutcomeProblem || p.what == "results file" || p.what == "hide file"))
      return false;
  return true;
}

Text CheckEngineOutcome::ProblemTextId() const {
  const CheckProblem* p = FirstServiceProblem();
  if (!p) return {};
  const bool unreachable = p->kind == CheckProblemKind::ServiceUnreachable || p->kind == CheckProblemKind::DeadlinePassed;
  return unreachable ? u"4001170" : u"4001171";
}

// Percents 31 to 34 and 70 to 76 lie between the ranges: 65 gives 4001012, 72 gives null and 85
// gives 4001013.
const char16_t* ProgressInfoTextId(int percent) {
  if (percent <= 30) return u"4001011";
  if (percent >= 35 && percent < 70) return u"4001012";
  if (percent > 76) return u"4001013";
  return nullptr;
}

Text StoredProblemTextId() { return settings::ReadText(settings::kCheckProblem).value_or(Text()); }

CheckEngine::CheckEngine(const Platform& platform, CheckStagesFactory stages)
    : previous_(CurrentPlatform()),
      http_(platform.http), platform_(platform), stages_(stages ? std::move(stages) : SystemCheckStagesFactory()) {
  // Only the copy is redirected: http_ was built from the caller's HTTP service, so requests pass
  // through it to that service.
  if (platform_.http) platform_.http = &http_;
  InstallPlatform(platform_);
}

CheckEngine::~CheckEngine() {
  Cancel();
  Wait();
  InstallPlatform(previous_);
}

CheckEngine::StartResult CheckEngine::Start(CheckEvents& events, CheckOptions options) {
  std::thread previous;
  {
    MutexLock lock(mutex_);
    if (running_) return StartResult::AlreadyRunning;
    running_ = true;
    // Moved out so the join below runs without the mutex; OnFinished may still call methods that
    // take it.
    previous = std::move(worker_);
    // Cleared under the same lock that sets running_, so a Cancel that sees the new check cannot
    // be wiped out by this reset.
    Gate().Reset();
  }
  // The previous worker has finished its check; it may still be returning from OnFinished (or be
  // this very thread, when OnFinished starts the next check).
  if (previous.joinable()) {
    if (previous.get_id() == std::this_thread::get_id())
      previous.detach();
    else
      previous.join();
  }
  MutexLock lock(mutex_);
  // The events object is captured by reference and must outlive the check, including its
  // OnFinished call. Body needs the mutex to report the end, so even a very short check cannot do
  // so before worker_ is assigned.
  worker_ = std::thread([this, &events, options = std::move(options)] { Body(events, options); });
  return StartResult::Started;
}

void CheckEngine::Body(CheckEvents& events, CheckOptions options) {
  std::string lockError;
  auto lock = LockDataFolder([&events] { events.OnWaitingForLock(); }, [] { return Gate().cancelled(); }, lockError);

  CheckEngineOutcome outcome;
  outcome.stored = CurrentCheckOutcome();
  // An empty error text is what tells a cancelled wait from a lock that could not be taken.
  if (!lock && lockError.empty()) {
    outcome.cancelled = true;  // cancelled while waiting for the lock
  } else if (!lock) {
    // Unlocked, a second check could run beside this one over the same files.
    outcome.lockFailure = lockError;
  } else {
    BeginCheckProblems();
    Progress().SetCallback([&events](int percent) { events.OnProgress(percent, ProgressInfoTextId(percent)); });
    const CheckRunEnd end = RunCheck(stages_, CheckRunOptions{options.holdFullProgress});
    // The callback refers to the caller's events object, which may be gone once the check is over.
    Progress().SetCallback(nullptr);
    outcome.cancelled = end == CheckRunEnd::Cancelled;
    outcome.stored = CurrentCheckOutcome();
    outcome.problems = EndCheckProblems();
    if (!outcome.cancelled) {
      std::vector<std::string> notStored;
      // The problem text is derived from stored and problems, so both have to be filled in before
      // this call.
      StoreCheckOutcome(platform_.clock->NowSeconds(), outcome.ProblemTextId(), notStored,
                        options.refreshPendingCounts);
      if (!notStored.empty()) {
        std::string names;
        for (const auto& name : notStored) names += (names.empty() ? "" : ", ") + name;
        outcome.problems.push_back({CheckProblemKind::FileNotWritten, kStoredOutcomeProblem, 0, names});
      }
    }
  }
  // Released before the end is announced, so a check started from OnFinished does not wait for
  // this one's lock.
  lock.reset();
  {
    MutexLock guard(mutex_);
    last_ = outcome;
    running_ = false;
  }
  ended_.notify_all();
  // Called without the mutex and with running_ already false, so the handler may start the next
  // check; the local copy stays unaffected by it.
  events.OnFinished(outcome);
}

void CheckEngine::Pause() { Gate().Pause(); }
void CheckEngine::Resume() { Gate().Resume(); }

void CheckEngine::Cancel() {
  MutexLock lock(mutex_);
  if (running_) Gate().Cancel();
}

bool CheckEngine::Running() const {
  MutexLock lock(mutex_);
  return running_;
}

bool CheckEngine::Paused() const { return Running() && Gate().paused(); }

bool CheckEngine::Wait(int timeoutMs) {
  std::thread finished;
  {
    MutexLock lock(mutex_);
    auto ended = [this]() VQ_REQUIRES(mutex_) { return !running_; };
    if (timeoutMs < 0)
      lock.Wait(ended_, ended);
    else if (!lock.WaitFor(ended_, std::chrono::milliseconds(timeoutMs), ended))
      return false;
    // A call from OnFinished runs on the worker itself, which cannot join itself. The time limit
    // covers only the wait above, not the join.
    if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) finished = std::move(worker_);
  }
  if (finished.joinable()) finished.join();  // OnFinished has returned too
  return true;
}

std::optional<CheckEngineOutcome> CheckEngine::LastOutcome() const {
  MutexLock lock(mutex_);
  return last_;
}

}  // namespace vq
