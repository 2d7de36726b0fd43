// A process-wide list guarded by its own mutex: every clear, append, change, iteration and
// snapshot holds it, so the check, the customisation poller and the windows can share the list.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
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
    ++generation_;
  }
  void Append(T item) {
    MutexLock lock(mutex_);
    items_.push_back(std::move(item));
    ++generation_;
  }
  // Replaces the contents whole (a reader that rebuilds the list from a file).
  // Moves the contents out, leaving the list empty.
  std::vector<T> Take() {
    MutexLock lock(mutex_);
    ++generation_;
    return std::exchange(items_, {});
  }
  void Assign(std::vector<T> items) {
    MutexLock lock(mutex_);
    items_ = std::move(items);
    ++generation_;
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
    ++generation_;
  }
  // Runs `fn` on the whole vector under the lock, for changes that need all of it at once
  // (a sort, an append that depends on what is there). `fn` must not touch this list.
  template <typename Fn>
  auto WithItems(Fn&& fn) {
    MutexLock lock(mutex_);
    ++generation_;
    return fn(items_);
  }
  // Runs `fn(items, generation)` read-only under the lock. The generation changes with every
  // change of the list, so what is derived from the items can be kept until it does.
  template <typename Fn>
  auto Read(Fn&& fn) const {
    MutexLock lock(mutex_);
    return fn(static_cast<const std::vector<T>&>(items_), generation_);
  }

 private:
  mutable Mutex mutex_;
  std::vector<T> items_ VQ_GUARDED_BY(mutex_);
  std::uint64_t generation_ VQ_GUARDED_BY(mutex_) = 0;
};

}  // namespace vq
