#include "pipeline/check_problems.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <mutex>
#include <thread>

namespace vq {
namespace {

struct Recorder {
  std::mutex mutex;
  std::thread::id owner;  // the running check's thread; none between checks
  std::vector<CheckProblem> problems;
  int deadlineMs = kCheckNetworkDeadlineMs;
  std::chrono::steady_clock::time_point started;
};

Recorder& State() {
  static Recorder recorder;
  return recorder;
}

}  // namespace

void BeginCheckProblems() {
  std::lock_guard lock(State().mutex);
  State().owner = std::this_thread::get_id();
  State().problems.clear();
  State().started = {};
}

void SetCheckNetworkDeadlineMs(int milliseconds) {
  std::lock_guard lock(State().mutex);
  State().deadlineMs = milliseconds;
}

int RemainingNetworkMs() {
  std::lock_guard lock(State().mutex);
  if (State().owner != std::this_thread::get_id()) return INT_MAX;
  const auto now = std::chrono::steady_clock::now();
  if (State().started == std::chrono::steady_clock::time_point{}) State().started = now;  // the first request
  const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(now - State().started).count();
  return static_cast<int>(std::max<long long>(0, State().deadlineMs - spent));
}

std::vector<CheckProblem> EndCheckProblems() {
  std::lock_guard lock(State().mutex);
  State().owner = {};
  return std::move(State().problems);
}

void RecordCheckProblem(CheckProblem problem) {
  std::lock_guard lock(State().mutex);
  if (State().owner != std::this_thread::get_id()) return;
  State().problems.push_back(std::move(problem));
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
  }
  if (!p.what.empty()) text += " (" + p.what + ")";
  if (!p.detail.empty()) text += ": " + p.detail;
  return text;
}

}  // namespace vq
