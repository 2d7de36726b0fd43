// A process-wide list guarded by its own mutex: every clear, append, change, iteration and
// snapshot holds it, so the check, the customisation poller and the windows can share the list.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "base/mutex.h"

namespace vq {

template <typename T>
class SharedList {
 public:
  void Clear() {
    MutexLock lock(mutex_);
    items_.clear();
  }
  void Append(T item) {
    MutexLock lock(mutex_);
    items_.push_back(std::move(item));
  }
  // Replaces the contents whole (a reader that rebuilds the list from a file).
  void Assign(std::vector<T> items) {
    MutexLock lock(mutex_);
    items_ = std::move(items);
  }
  std::vector<T> Snapshot() const {
    MutexLock lock(mutex_);
    return items_;
  }
  std::size_t Size() const {
    MutexLock lock(mutex_);
    return items_.size();
  }
  bool Empty() const { return Size() == 0; }

  // Visits each element in order, read-only. `fn` must not touch this list.
  template <typename Fn>
  void ForEach(Fn&& fn) const {
    MutexLock lock(mutex_);
    for (const auto& item : items_) fn(item);
  }
  // Changes elements in place, in order. `fn` must not touch this list.
  template <typename Fn>
  void Modify(Fn&& fn) {
    MutexLock lock(mutex_);
    for (auto& item : items_) fn(item);
  }
  // Runs `fn` on the whole vector under the lock, for changes that need all of it at once
  // (a sort, an append that depends on what is there). `fn` must not touch this list.
  template <typename Fn>
  auto WithItems(Fn&& fn) {
    MutexLock lock(mutex_);
    return fn(items_);
  }

 private:
  mutable Mutex mutex_;
  std::vector<T> items_ VQ_GUARDED_BY(mutex_);
};

}  // namespace vq
