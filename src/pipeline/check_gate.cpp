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
  released_.notify_all();
}

void CheckGate::Cancel() {
  {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
  }
  released_.notify_all();
}

void CheckGate::Reset() {
  {
    std::lock_guard lock(mutex_);
    paused_ = false;
    cancelled_ = false;
  }
  released_.notify_all();
}

bool CheckGate::paused() const {
  std::lock_guard lock(mutex_);
  return paused_;
}

bool CheckGate::cancelled() const {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

void CheckGate::WaitWhilePaused() {
  std::unique_lock lock(mutex_);
  if (!paused_ || cancelled_) return;
  ++waiting_;
  released_.wait(lock, [this] { return !paused_ || cancelled_; });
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
