// The check engine: the one object per process that runs update checks for every front end
// (the command line, the main window, the tray). It owns a check's life: the worker thread, the
// gate (pause, resume, cancel at safe points), the machine the check scans, the cross-process
// lock of the data folder, and the end-of-check bookkeeping in the configuration store.
//
// Threads: Start, Pause, Resume, Cancel, Running, Paused and Wait may be called from any thread
// (in the window: the UI thread). Every CheckEvents member is called on the check's worker
// thread; a window forwards them to its UI thread by posting messages. No event is called while
// the engine holds a lock that Start/Pause/Resume/Cancel take, so an event may call them.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "base/mutex.h"
#include "pipeline/check_problems.h"
#include "pipeline/check_run.h"
#include "platform/platform.h"
#include "service/result_files.h"  // LockDataFolder
#include "shell/check_http.h"
#include "shell/check_outcome.h"

namespace vq {

// How a check ended, as the front ends show it.
struct CheckEngineOutcome {
  CheckOutcome stored;                  // the summary as the check left it (see OutcomeStored)
  std::vector<CheckProblem> problems;   // what failed, in the order it happened
  bool cancelled = false;               // stopped at a safe point; nothing was stored
  // Why the data folder's lock could not be taken; the check then did not run, nothing changed.
  std::string lockFailure;
  bool Ran() const { return lockFailure.empty(); }
  // The configuration values and the result files took the outcome, so the next start and the
  // other commands see it. False when one of them could not be written: they then still hold
  // (some of) the previous check's, and the user is told.
  bool OutcomeStored() const;
  // The update service could not be reached or answered wrongly: the zero counts are not "no
  // updates", and the user is told so.
  bool ServiceFailed() const { return FirstServiceProblem() != nullptr; }
  const CheckProblem* FirstServiceProblem() const;
  // The catalog id of the message that tells the user what failed; empty when nothing did.
  Text ProblemTextId() const;
};

// Reports of one check, on its worker thread.
class CheckEvents {
 public:
  virtual ~CheckEvents() = default;
  // Another check or hide of the same data folder (in another process) holds the lock; the check
  // waits for it. A lock that cannot be taken at all (the lock file is unusable) stops the check
  // before it starts (CheckEngineOutcome::lockFailure).
  virtual void OnWaitingForLock() {}
  // A percent the check reported (30, 50, 65, 85, 99) and the catalog id of the info line's text
  // for it (ProgressInfoTextId); null where the line keeps the text it has. The id is a literal,
  // so it may be kept and used on another thread.
  virtual void OnProgress(int percent, const char16_t* infoTextId) {}
  // The check has ended and its outcome is stored. The last event of a check.
  virtual void OnFinished(const CheckEngineOutcome& outcome) {}
};

struct CheckOptions {
  // Stage 18: hold 99 % for a second so a progress bar is seen full; a command line skips it.
  bool holdFullProgress = true;
  // Runs when both pending counts were stored (the integrator notice).
  std::function<void()> refreshPendingCounts;
};

// The info line's text for a reported percent: the same in every front end.
const char16_t* ProgressInfoTextId(int percent);

// The catalog id stored as "CheckProblem" by the last check; empty when it reached the service.
Text StoredProblemTextId();

class CheckEngine {
 public:
  // `platform`: the services of the machine to check (platform/machine.h); installed as the
  // process's platform for the engine's life. `stages` makes each check's stages.
  explicit CheckEngine(const Platform& platform, CheckStagesFactory stages = {});
  // Cancels a running check, waits for it, and puts back the platform it found.
  ~CheckEngine();
  CheckEngine(const CheckEngine&) = delete;
  CheckEngine& operator=(const CheckEngine&) = delete;

  enum class StartResult { Started, AlreadyRunning };
  // Starts a check on a new worker thread; refused while one runs (the caller may try again
  // after OnFinished). The gate is cleared first, so a check never starts paused.
  StartResult Start(CheckEvents& events, CheckOptions options = {});

  // Takes effect at the check's next safe point (a progress report or a stage boundary, also
  // the one after the last stage, so a paused check never ends).
  void Pause();
  void Resume();
  // Stops the check at its next safe point; a paused check is released to stop. The lists and
  // the store keep the previous outcome; files are never left half-written.
  void Cancel();

  bool Running() const;
  bool Paused() const;
  // Waits for the running check to end; false when `timeoutMs` (negative: no limit) passed first.
  bool Wait(int timeoutMs = -1);
  // The outcome of the last check that ended in this process.
  std::optional<CheckEngineOutcome> LastOutcome() const;

 private:
  void Body(CheckEvents& events, CheckOptions options);

  Platform previous_;
  CheckHttp http_;  // the check's view of the platform's HTTP
  Platform platform_;
  CheckStagesFactory stages_;
  mutable Mutex mutex_;
  std::thread worker_ VQ_GUARDED_BY(mutex_);
  bool running_ VQ_GUARDED_BY(mutex_) = false;
  std::optional<CheckEngineOutcome> last_ VQ_GUARDED_BY(mutex_);
  std::condition_variable_any ended_;
};

}  // namespace vq
