/*
 * Holds a worker at its waiting points: Pause and Resume change a flag under the mutex, and
 * waiting threads sleep until it is cleared.
 */
#include "pipeline/check_gate.h"

namespace vq {

void CheckGate::Pause() {
  std::lock_guard lock(mutex_);
  paused_ = true;
}

void CheckGate::Resume() {
  {
    std::lock_guard lock(mutex_);
    paused_ = false;
  }
  resumed_.notify_all();
}

bool CheckGate::paused() const {
  std::lock_guard lock(mutex_);
  return paused_;
}

void CheckGate::WaitWhilePaused() {
  std::unique_lock lock(mutex_);
  if (!paused_) return;
  // Counted under the lock, so parked() sees the waiter once wait releases it.
  ++waiting_;
  resumed_.wait(lock, [this] { return !paused_; });
  --waiting_;
}

bool CheckGate::parked() const {
  std::lock_guard lock(mutex_);
  return waiting_ > 0;
}

CheckGate& Gate() {
  static CheckGate gate;
  return gate;
}

}  // namespace vq
