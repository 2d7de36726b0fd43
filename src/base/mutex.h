// A mutex the compiler can reason about: with clang, -Wthread-safety checks that every member
// marked VQ_GUARDED_BY(mutex_) is touched only while that mutex is held. Other compilers see a
// plain std::mutex.
#pragma once

#include <condition_variable>
#include <mutex>

#if defined(__clang__)
#define VQ_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define VQ_THREAD_ANNOTATION(x)
#endif

#define VQ_CAPABILITY(name) VQ_THREAD_ANNOTATION(capability(name))
#define VQ_SCOPED_CAPABILITY VQ_THREAD_ANNOTATION(scoped_lockable)
#define VQ_GUARDED_BY(m) VQ_THREAD_ANNOTATION(guarded_by(m))
#define VQ_REQUIRES(...) VQ_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define VQ_ACQUIRE(...) VQ_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define VQ_RELEASE(...) VQ_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define VQ_EXCLUDES(...) VQ_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))

namespace vq {

class VQ_CAPABILITY("mutex") Mutex {
 public:
  void lock() VQ_ACQUIRE() { m_.lock(); }
  void unlock() VQ_RELEASE() { m_.unlock(); }

 private:
  std::mutex m_;
};

// Holds a Mutex for its scope.
class VQ_SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& m) VQ_ACQUIRE(m) : m_(m) { m_.lock(); }
  ~MutexLock() VQ_RELEASE() { m_.unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

  // Waits on `cv` until `done` holds, releasing the mutex meanwhile (held again on return).
  template <typename Predicate>
  void Wait(std::condition_variable_any& cv, Predicate done) {
    cv.wait(m_, done);
  }
  template <typename Duration, typename Predicate>
  bool WaitFor(std::condition_variable_any& cv, Duration duration, Predicate done) {
    return cv.wait_for(m_, duration, done);
  }

 private:
  Mutex& m_;
};

}  // namespace vq
