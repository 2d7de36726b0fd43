// What the main window and the command line do with the outcome of checks: read the stored
// outcome of the last one at start, decide whether it is still fresh, and store a new one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/text.h"

namespace vq {

// A check older than this many seconds is stale (12 hours).
inline constexpr std::int64_t kFreshSeconds = 43200;

// What a start reads from the store.
struct StoredOutcome {
  std::uint32_t LastStableCount = 0;
  std::uint32_t LastBetaCount = 0;
  Text SavedResultsUrl;
  std::int64_t LastCheckTime = 0;  // seconds since 1970 UTC; 0: no check yet
  bool IsFirst = true;             // "IsFirst" missing or not 0, or no check time stored
  bool Stale = false;
  // The stored results can be shown without a new check.
  bool Fresh() const { return !IsFirst && (LastStableCount != 0 || LastBetaCount != 0) && !Stale; }
};

// `now` in seconds since 1970 UTC.
StoredOutcome ReadStoredOutcome(std::int64_t now);

// More than 12 hours have passed since `lastCheckTime` (exactly 12 hours is still fresh).
inline bool IsStale(std::int64_t lastCheckTime, std::int64_t now) { return now - kFreshSeconds > lastCheckTime; }

// The outcome of a check that has just ended, as the summary left it.
struct CheckOutcome {
  Text TotalCount, StableCountText, BetaCountText, ResultsUrl;
  int Stable = 0;  // leading numbers of the count texts
  int Beta = 0;
  // Some stable or beta update is offered.
  bool HasUpdates() const {
    return (!BetaCountText.empty() && BetaCountText != u"0") || (!StableCountText.empty() && StableCountText != u"0");
  }
};

// The `what` of a check problem for configuration values that the store did not take (its
// detail names them): the next start and the other commands then see the previous outcome.
inline constexpr char kStoredOutcomeProblem[] = "stored outcome";

// The outcome the summary holds now, stored nowhere.
CheckOutcome CurrentCheckOutcome();

// The bookkeeping at the end of a check: "IsFirst" := 0, the pending counts (`refresh` runs
// when both were stored), "VelquistURL" (also when empty), "NeedUpdateTime" := `now`, and
// "CheckProblem" := `problemTextId` (removed when empty). Every value is tried; the names of
// those the store did not take are appended to `notStored`. The outcome is the summary's.
CheckOutcome StoreCheckOutcome(std::int64_t now, TextView problemTextId, std::vector<std::string>& notStored,
                               const std::function<void()>& refresh = {});

// The one-line summary of stable and beta counts, from the catalog.
Text BuildSummaryText(int stable, int beta);

}  // namespace vq
