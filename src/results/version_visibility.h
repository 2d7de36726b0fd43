// Version visibility: the states of the offered updates between HideList, ResultList and the
// rows of the results list, and the pending-update counts kept for the suite.
//
// Each operation locks one shared list at a time (taking a snapshot of the other first).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "pipeline/update_records.h"
#include "results/result_rows.h"

namespace vq {

// Sets the State of every result from the first HideList entry of the same name (without
// regard to case) that holds its offered version exactly as its stable or beta version.
void ApplyHiddenVersions();

// Copies each program row's visibility into every HideList entry of its name (without regard
// to case) whose stable, or else beta, version is the row's offered version (without regard
// to case).
void CollectRowVisibility(const ResultRowSource& rows);

// Copies each program row's visibility into the first result of its name (without regard to
// case) and track. Appends a copy of every result it changed to `changed`; true when any.
bool CommitRowVisibility(const ResultRowSource& rows, std::vector<UpdateResult>& changed);

// The shown stable and beta updates over every (entry, result) pair of the same name.
struct PendingCounts {
  std::int32_t stable = 0;
  std::int32_t beta = 0;
};
PendingCounts CountPendingUpdates(const std::vector<HiddenVersionEntry>& entries,
                                  const std::vector<UpdateResult>& results);

// Counts over `entries` (a copy of HideList) and ResultList, stores the counts
// (WritePendingCounts, which calls `refresh` when both were written), then tells the suite's
// integrator window.
void StorePendingCounts(const std::vector<HiddenVersionEntry>& entries, const std::function<void()>& refresh);

// The suite's integrator window and its notice that the pending counts changed.
inline constexpr char16_t kIntegratorWindowClass[] = u"Corvantix 6-Integrator";
inline constexpr std::uint32_t kIntegratorMessage = 0x7E8;
inline constexpr std::uintptr_t kIntegratorCountsChanged = 0x7F2;

}  // namespace vq
