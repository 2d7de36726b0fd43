/*
 * Keeps the state of a check that the whole process shares: each accessor builds its one object on
 * first use and hands every caller the same reference. Progress runs from ReportProgress through
 * the pause gate to Report and on to the registered callback. Summary texts are copied in and out
 * under a mutex.
 */
#include "pipeline/update_records.h"

#include "pipeline/check_gate.h"

namespace vq {

CheckSummary::Fields CheckSummary::Get() const {
  MutexLock lock(mutex_);
  return fields_;
}

void CheckSummary::Set(const Fields& fields) {
  MutexLock lock(mutex_);
  fields_ = fields;
}

// One lock covers all three, so Get cannot return a new total beside an old stable count.
void CheckSummary::SetCounts(const Text& total, const Text& stable, const Text& beta) {
  MutexLock lock(mutex_);
  fields_.TotalCount = total;
  fields_.StableCount = stable;
  fields_.BetaCount = beta;
}

void CheckSummary::SetBetaCount(const Text& beta) {
  MutexLock lock(mutex_);
  fields_.BetaCount = beta;
}

void CheckSummary::SetResultsUrl(const Text& url) {
  MutexLock lock(mutex_);
  fields_.ResultsUrl = url;
}

void CheckSummary::Reset() { Set(Fields{}); }

void CheckProgress::SetCallback(ProgressCallback callback) {
  MutexLock lock(callbackMutex_);
  callback_ = std::move(callback);
}

void CheckProgress::Report(int percent) {
  percent_.store(percent);
  ProgressCallback callback;
  {
    // Copied so that the callback runs with the mutex released and may itself call SetCallback.
    MutexLock lock(callbackMutex_);
    callback = callback_;
  }
  // Without a callback, Report(40) moves percent_ to 40 but leaves lastReported_ as it was.
  if (!callback) return;
  if (lastReported_.load() != percent) lastReported_.store(percent);
  callback(percent);
}

SharedList<CatalogueEntry>& CatalogueList() {
  static SharedList<CatalogueEntry> list;
  return list;
}
SharedList<HiddenVersionEntry>& HideList() {
  static SharedList<HiddenVersionEntry> list;
  return list;
}
SharedList<UpdateResult>& ResultList() {
  static SharedList<UpdateResult> list;
  return list;
}
SharedList<MatchedProgram>& MatchedList() {
  static SharedList<MatchedProgram> list;
  return list;
}
CheckSummary& Summary() {
  static CheckSummary summary;
  return summary;
}
CheckProgress& Progress() {
  static CheckProgress progress;
  return progress;
}

void ReportProgress(int percent) {
  // A report is a safe point: a paused check waits here, holding nothing.
  Gate().WaitWhilePaused();
  Progress().Report(percent);
}

}  // namespace vq
