// What failed during a check. The stages keep the outcome the system defines for a failure (zero
// counts, an empty address, the previous files), and record here why, so the user can be told.
// Records are kept only on the thread of the running check; elsewhere they are dropped.
#pragma once

#include <string>
#include <vector>

namespace vq {

enum class CheckProblemKind {
  ServiceUnreachable,  // no answer at all: refused, time-out, broken off, too large
  ServiceStatus,       // an HTTP status other than 200
  AnswerUnreadable,    // an answer that does not parse as what was asked for
  ServiceRefused,      // the service answered that it refuses the request
  FileNotWritten,      // one of our files could not be replaced
  DeadlinePassed,      // the check's network work ran past its overall deadline
  LimitReached,        // the scan left part of the machine out at one of its limits
};

struct CheckProblem {
  CheckProblemKind kind;
  std::string what;      // what was being done: "catalogue announcement", "results file", ...
  int httpStatus = 0;    // ServiceStatus
  std::string detail;    // free text for logs and --json (never shown raw to a terminal)
  bool IsService() const { return kind != CheckProblemKind::FileNotWritten && kind != CheckProblemKind::LimitReached; }
};

// Called by the worker thread when a check starts and ends.
void BeginCheckProblems();
std::vector<CheckProblem> EndCheckProblems();
// Keeps `problem` when the calling thread is running a check.
void RecordCheckProblem(CheckProblem problem);

// The running check's network work has one overall deadline, counted from its first request
// (a check whose every service endpoint hangs ends within about a minute). Each request waits at
// most the time left. On other threads, and between checks, there is no deadline.
inline constexpr int kCheckNetworkDeadlineMs = 75000;
void SetCheckNetworkDeadlineMs(int milliseconds);  // tests shorten it
// Milliseconds left for the calling thread's network work (a large number when unbounded).
int RemainingNetworkMs();
// True when a request that failed was ended by the deadline: no time is left, or so little that
// a wait cut to the time left came back a timer tick early.
inline constexpr int kDeadlineSlackMs = 50;
inline bool NetworkDeadlineReached() { return RemainingNetworkMs() <= kDeadlineSlackMs; }
inline int RemainingNetworkSeconds() {
  const long long ms = RemainingNetworkMs();
  return ms <= 0 ? 0 : static_cast<int>((ms + 999) / 1000);
}

// English one-line description, for logs and JSON.
std::string DescribeCheckProblem(const CheckProblem& problem);

}  // namespace vq
