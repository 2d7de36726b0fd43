/*
 * Holds back the thread that calls WaitWhilePaused() while the paused flag is set and the cancel
 * flag is not. One mutex guards both flags and the waiter count.
 */
#include "pipeline/check_gate.h"

namespace vq {

void CheckGate::Pause() {
  MutexLock lock(mutex_);
  paused_ = true;
}

void CheckGate::Resume() {
  {
    MutexLock lock(mutex_);
    paused_ = false;
  }
  // Notified after the lock's scope has closed, so a woken waiter can take the mutex at once to
  // test its predicate.
  released_.notify_all();
}

void CheckGate::Cancel() {
  {
    MutexLock lock(mutex_);
    cancelled_ = true;
  }
  released_.notify_all();
}

void CheckGate::Reset() {
  {
    MutexLock lock(mutex_);
    paused_ = false;
    cancelled_ = false;
  }
  released_.notify_all();
}

bool CheckGate::paused() const {
  MutexLock lock(mutex_);
  return paused_;
}

bool CheckGate::cancelled() const {
  MutexLock lock(mutex_);
  return cancelled_;
}

void CheckGate::WaitWhilePaused() {
  MutexLock lock(mutex_);
  if (!paused_ || cancelled_) return;
  ++waiting_;
  // The predicate runs with the mutex held again.
  lock.Wait(released_, [this]() VQ_REQUIRES(mutex_) { return !paused_ || cancelled_; });
  --waiting_;
}

bool CheckGate::parked() const {
  MutexLock lock(mutex_);
  return waiting_ > 0;
}

CheckGate& Gate() {
  static CheckGate gate;
  return gate;
}

}  // namespace vq
