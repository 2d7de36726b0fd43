/*
 * Keeps one process-wide record of the running check: which thread runs it, what went wrong and
 * when its network work began. BeginCheckProblems() claims the record for the calling thread, and
 * EndCheckProblems() gives up the claim and hands the list over. In between, a mutex and a
 * comparison of thread ids decide whether a call counts.
 */
#include "pipeline/check_problems.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <thread>

#include "base/mutex.h"

namespace vq {
namespace {

struct Recorder {
  Mutex mutex;
  std::thread::id owner VQ_GUARDED_BY(mutex);  // the running check's thread; none between checks
  std::vector<CheckProblem> problems VQ_GUARDED_BY(mutex);
  int deadlineMs VQ_GUARDED_BY(mutex) = kCheckNetworkDeadlineMs;
  std::chrono::steady_clock::time_point started VQ_GUARDED_BY(mutex);
};

Recorder& State() {
  static Recorder recorder;
  return recorder;
}

}  // namespace

void BeginCheckProblems() {
  Recorder& r = State();
  MutexLock lock(r.mutex);
  r.owner = std::this_thread::get_id();
  r.problems.clear();
  // The zero time point means that no request was made yet. RemainingNetworkMs() replaces it on
  // its first call, so a long scan before that uses up none of the deadline.
  r.started = {};
}

void SetCheckNetworkDeadlineMs(int milliseconds) {
  Recorder& r = State();
  MutexLock lock(r.mutex);
  r.deadlineMs = milliseconds;
}

int RemainingNetworkMs() {
  Recorder& r = State();
  MutexLock lock(r.mutex);
  if (r.owner != std::this_thread::get_id()) return INT_MAX;
  const auto now = std::chrono::steady_clock::now();
  if (r.started == std::chrono::steady_clock::time_point{}) r.started = now;  // the first request
  const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(now - r.started).count();
  // Cut off at zero: 80000 ms spent of 75000 gives 0, not -5000.
  return static_cast<int>(std::max<long long>(0, r.deadlineMs - spent));
}

std::vector<CheckProblem> EndCheckProblems() {
  Recorder& r = State();
  MutexLock lock(r.mutex);
  // A default id matches no running thread, so later records are dropped until the next begin.
  r.owner = {};
  return std::move(r.problems);
}

void RecordCheckProblem(CheckProblem problem) {
  Recorder& r = State();
  MutexLock lock(r.mutex);
  if (r.owner != std::this_thread::get_id()) return;
  r.problems.push_back(std::move(problem));
}

std::string DescribeCheckProblem(const CheckProblem& p) {
  std::string text;
  switch (p.kind) {
    case CheckProblemKind::ServiceUnreachable: text = "the update service could not be reached"; break;
    case CheckProblemKind::ServiceStatus: text = "the update service answered HTTP " + std::to_string(p.httpStatus); break;
    case CheckProblemKind::AnswerUnreadable: text = "the update service's answer could not be read"; break;
    case CheckProblemKind::ServiceRefused: text = "the update service refused the request"; break;
    case CheckProblemKind::FileNotWritten: text = "a file could not be written"; break;
    case CheckProblemKind::DeadlinePassed: text = "the update service took too long"; break;
    case CheckProblemKind::LimitReached: text = "part of the machine was left out"; break;
  }
  // With status 503, what "results file" and detail "busy" the text ends as "the update service
  // answered HTTP 503 (results file): busy".
  if (!p.what.empty()) text += " (" + p.what + ")";
  if (!p.detail.empty()) text += ": " + p.detail;
  return text;
}

}  // namespace vq
