// Pause, resume and cancel of the running check. The check waits at its safe points (each
// progress report and each stage boundary) while the gate is paused; it holds no lock while it
// waits. A cancel releases a paused check and is taken at its next stage boundary.
#pragma once

#include <condition_variable>

#include "base/mutex.h"

namespace vq {

class CheckGate {
 public:
  void Pause();
  void Resume();
  void Cancel();
  // A new check starts neither paused nor cancelled.
  void Reset();
  bool paused() const;
  bool cancelled() const;
  // Returns at once when not paused; otherwise blocks until Resume() or Cancel().
  void WaitWhilePaused();
  // A check is waiting at a safe point right now (paused, holding nothing).
  bool parked() const;

 private:
  mutable Mutex mutex_;
  std::condition_variable_any released_;
  bool paused_ VQ_GUARDED_BY(mutex_) = false;
  bool cancelled_ VQ_GUARDED_BY(mutex_) = false;
  int waiting_ VQ_GUARDED_BY(mutex_) = 0;
};

// The gate of the process's check (one check runs at a time).
CheckGate& Gate();

}  // namespace vq
