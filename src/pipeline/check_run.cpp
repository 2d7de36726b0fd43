#include "pipeline/check_run.h"

#include <algorithm>

#include "pipeline/check_gate.h"
#include "pipeline/check_problems.h"
#include "platform/platform.h"

namespace vq {
namespace {

// A stage boundary is a safe point for a pause; false when the check is to stop here.
bool Boundary() {
  Gate().WaitWhilePaused();
  return !Gate().cancelled();
}

// The process-wide outcome of the previous check, put back when a check is cancelled.
class PreviousOutcome {
 public:
  // Takes the lists out (stage 1 empties them anyway), so no second copy of the catalogue is kept.
  PreviousOutcome()
      : catalogue_(CatalogueList().Take()),
        results_(ResultList().Take()),
        hidden_(HideList().Take()),
        matched_(MatchedList().Take()),
        summary_(Summary().Get()) {}
  // The catalogue stage replaces the list whole; from then on a cancel keeps the new one (it is
  // what the file holds), and the old one is not kept beside it.
  void ForgetCatalogue() { catalogue_ = {}; restoreCatalogue_ = false; }
  CheckRunEnd Restore() {
    if (restoreCatalogue_) CatalogueList().Assign(std::move(catalogue_));
    ResultList().Assign(std::move(results_));
    HideList().Assign(std::move(hidden_));
    MatchedList().Assign(std::move(matched_));
    Summary().Set(summary_);
    return CheckRunEnd::Cancelled;
  }

 private:
  std::vector<CatalogueEntry> catalogue_;
  bool restoreCatalogue_ = true;
  std::vector<UpdateResult> results_;
  std::vector<HiddenVersionEntry> hidden_;
  std::vector<MatchedProgram> matched_;
  CheckSummary::Fields summary_;
};

void ResetLists() {
  if (!CatalogueList().Empty()) CatalogueList().Clear();
  ResultList().Clear();
  HideList().Clear();
  MatchedList().Clear();
}

// Compares code units, so upper case sorts before lower case: "b", "B", "a" becomes "B", "a", "b".
void SortResultsByName() {
  ResultList().WithItems([](std::vector<UpdateResult>& items) {
    std::sort(items.begin(), items.end(),
              [](const UpdateResult& a, const UpdateResult& b) { return a.Name < b.Name; });
  });
}

// Failures of the result files never stop the check. Without results only the hide file is
// written, and only when the pull changed the list.
void SaveResultFiles(CheckStages& stages, bool pulled) {
  auto results = ResultList().Snapshot();
  if (results.empty() && !pulled) return;
  bool saved = false;
  if (!results.empty()) {
    try {
      saved = stages.SaveUpdateResults(results);
    } catch (...) {
    }
    if (!saved) RecordCheckProblem({CheckProblemKind::FileNotWritten, "results file"});
  }
  saved = false;
  try {
    saved = stages.SaveHiddenVersions(HideList().Snapshot());
  } catch (...) {
  }
  if (!saved) RecordCheckProblem({CheckProblemKind::FileNotWritten, "hide file"});
}

void TakeAnswer(CheckStages& stages, const ServiceQueryContext& context) {
  // The address is the second entry, so a shorter answer counts as none, and the counts set before
  // the query are wiped as well.
  if (context.AnswerTexts.size() < 2) {
    Summary().Reset();
    return;
  }
  Summary().SetResultsUrl(context.AnswerTexts[1]);
  if (stages.IsBetaHiddenStored()) Summary().SetBetaCount(u"0");
}

void UpdateIdentity(CheckStages& stages, const Text& id) {
  const Text url = Summary().Get().ResultsUrl;
  // Also the case after a missing answer, where the stored identifier must stay untouched.
  if (url.empty()) return;
  const Text assigned = IdentifierFromResultsUrl(url);
  if (!EqualsNoCase(assigned, id)) stages.WriteUserFlagId(assigned);
}

}  // namespace

Text IdentifierFromResultsUrl(const Text& url) {
  if (url.empty()) return {};
  // The empty address has returned already, so size() - 1 cannot wrap around.
  const Text rest = url.substr(0, url.size() - 1);
  const std::size_t slash = rest.rfind(u'/');
  return slash == Text::npos ? rest : rest.substr(slash + 1);
}

// The two flag bits are tested independently: an item can count as stable and beta at once, or add
// to the total alone.
void CountUpdates(const std::vector<SoftListItem>& softList) {
  long long total = 0, stable = 0, beta = 0;
  for (const auto& item : softList) {
    if (item.status == u"0" || item.status == u"-1") continue;
    ++total;
    const int flags = ParseLeadingInt(item.flags);
    if (flags & visibility::kStableShown) ++stable;
    if (flags & visibility::kBetaShown) ++beta;
  }
  Summary().SetCounts(ToText(total), ToText(stable), ToText(beta));
}

CheckRunEnd RunCheck(const CheckStagesFactory& makeStages, const CheckRunOptions& options) {
  PreviousOutcome previous;
  std::unique_ptr<CheckStages> stages = makeStages();
  ResetLists();                                  // 1
  if (!Boundary()) return previous.Restore();
  stages->ScanInventory();                       // 2
  if (!Boundary()) return previous.Restore();
  stages->WriteInventoryFile();                  // 3
  ReportProgress(30);                            // 4
  if (!Boundary()) return previous.Restore();
  stages->LoadRules();                           // 5
  if (!Boundary()) return previous.Restore();
  stages->BuildMatchingInput();                  // 6
  ReportProgress(50);                            // 7
  ServiceQueryContext context;                   // 8
  try {                                          // 9: whatever was read stays
    stages->LoadHiddenVersions();
  } catch (...) {
  }
  if (!Boundary()) return previous.Restore();
  previous.ForgetCatalogue();
  stages->RefreshCatalogue();                    // 10
  if (!Boundary()) return previous.Restore();
  if (CatalogueList().Empty()) {                 // 11
    Summary().Reset();
    Gate().WaitWhilePaused();
    return CheckRunEnd::Completed;
  }
  Text id = stages->ReadUserFlagId();            // 12
  bool pulled = false;                           // its hide file is written in 16
  if (!id.empty() && !stages->PullCustomisations(id, pulled)) id.clear();
  if (!Boundary()) return previous.Restore();
  stages->FirstRunSetup();                       // 13
  if (!Boundary()) return previous.Restore();
  stages->ApplyRenameTable();                    // 14
  if (!Boundary()) return previous.Restore();
  stages->MatchCandidates(context);              // 15
  if (!Boundary()) return previous.Restore();
  SortResultsByName();                           // 16: from here on the check completes
  SaveResultFiles(*stages, pulled);
  CountUpdates(context.SoftList);
  Gate().WaitWhilePaused();
  stages->QueryService(context, id);             // 17
  if (options.holdFullProgress && Progress().percent() == 99)  // 18
    CurrentPlatform().clock->SleepMs(1000);
  TakeAnswer(*stages, context);                  // 19
  UpdateIdentity(*stages, id);                   // 20
  Gate().WaitWhilePaused();                      // a paused check does not end
  return CheckRunEnd::Completed;
}                                                // 21: the stages object goes with the scope

}  // namespace vq
