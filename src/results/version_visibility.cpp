/*
 * Carries visibility states between the hide list, the results and the rows on display, then
 * counts what is left to offer. Stored choices are applied to results first; after the user edits
 * the rows, their states are copied back to both lists. Names match without regard to case
 * throughout, while the version and track rules differ by operation.
 */
#include "results/version_visibility.h"

#include "platform/platform.h"
#include "settings/settings_keys.h"

namespace vq {
namespace {

// A stored code as a State: 1 and 2 stay, anything else hides all versions.
int NormalisedState(int code) { return code == ShowAllVersions || code == HideThisVersion ? code : HideAllVersions; }

// Copies the rows before a list is locked, so the source's own code does not run under that lock.
std::vector<ResultRowView> ProgramRows(const ResultRowSource& source) {
  std::vector<ResultRowView> rows;
  const std::size_t count = source.RowCount();
  rows.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    ResultRowView row = source.RowAt(i);
    if (!row.header) rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

void ApplyHiddenVersions() {
  const std::vector<HiddenVersionEntry> entries = HideList().Snapshot();
  ResultList().Modify([&](UpdateResult& result) {
    for (const auto& entry : entries) {
      if (!EqualsNoCase(entry.Name, result.Name)) continue;
      // An entry of the right name that holds neither version does not end the search; a later
      // entry may still match.
      if (result.UpVersion == entry.StabVersion) {
        result.State = NormalisedState(entry.StabSet);
        return;
      }
      if (result.UpVersion == entry.BetaVersion) {
        result.State = NormalisedState(entry.BetaSet);
        return;
      }
    }
  });
}

void CollectRowVisibility(const ResultRowSource& source) {
  const std::vector<ResultRowView> rows = ProgramRows(source);
  HideList().WithItems([&](std::vector<HiddenVersionEntry>& entries) {
    for (const auto& row : rows) {
      for (auto& entry : entries) {
        if (!EqualsNoCase(entry.Name, row.name)) continue;
        // An entry with the same version in both places has only its stable set changed. When
        // several rows match, the last one wins.
        if (EqualsNoCase(row.available, entry.StabVersion)) {
          entry.StabSet = row.visibility;
        } else if (EqualsNoCase(row.available, entry.BetaVersion)) {
          entry.BetaSet = row.visibility;
        }
      }
    }
  });
}

bool CommitRowVisibility(const ResultRowSource& source, std::vector<UpdateResult>& changed) {
  const std::vector<ResultRowView> rows = ProgramRows(source);
  return ResultList().WithItems([&](std::vector<UpdateResult>& results) {
    bool any = false;
    for (const auto& row : rows) {
      for (auto& result : results) {
        if (!EqualsNoCase(result.Name, row.name) || result.IsBeta != row.beta) continue;
        if (result.State != row.visibility) {
          result.State = row.visibility;
          any = true;
          // Copied after the assignment, so the caller receives the new State.
          changed.push_back(result);
        }
        // Outside the comparison on purpose of the first-match rule: a first match that already
        // has the state still ends the search, and later duplicates stay as they are.
        break;
      }
    }
    return any;
  });
}

PendingCounts CountPendingUpdates(const std::vector<HiddenVersionEntry>& entries,
                                  const std::vector<UpdateResult>& results) {
  PendingCounts counts;
  for (const auto& entry : entries) {
    // With both sets at 3 neither count could rise, so the results need no scan.
    if (entry.BetaSet == HideAllVersions && entry.StabSet == HideAllVersions) continue;
    for (const auto& result : results) {
      if (!EqualsNoCase(entry.Name, result.Name)) continue;
      // The version text decides the track here, not IsBeta, and the entry's own versions are not
      // compared. Two entries of one name therefore count the same result twice.
      if (Contains(result.UpVersion, u"beta")) {
        if (entry.BetaSet == ShowAllVersions) ++counts.beta;
      } else if (entry.StabSet == ShowAllVersions) {
        ++counts.stable;
      }
    }
  }
  return counts;
}

void StorePendingCounts(const std::vector<HiddenVersionEntry>& entries, const std::function<void()>& refresh) {
  const PendingCounts counts = CountPendingUpdates(entries, ResultList().Snapshot());
  // The counts are stored before the message goes out, so a receiver that reads them at once finds
  // the new ones.
  WritePendingCounts(counts.stable, counts.beta, refresh);
  if (WindowMessenger* windows = CurrentPlatform().windows)
    windows->SendToWindowClass(kIntegratorWindowClass, kIntegratorMessage, kIntegratorCountsChanged, 0);
}

}  // namespace vq
