/*
 * Runs one update check as a fixed sequence of stages, with a possible pause between most of them.
 * The stages fill shared lists and the query context; the functions here sort and save the
 * results, count the updates and turn the service's answer into the summary. The order matters,
 * because later stages read what earlier ones left in those lists.
 */
#include "pipeline/check_run.h"

#include <algorithm>

#include "pipeline/check_gate.h"
#include "platform/platform.h"

namespace vq {
namespace {

// A stage boundary is a safe point for a pause.
void Boundary() { Gate().WaitWhilePaused(); }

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

// Failures of the result files never stop the check.
void SaveResultFiles(CheckStages& stages) {
  auto results = ResultList().Snapshot();
  if (results.empty()) return;
  try {
    stages.SaveUpdateResults(results);
  } catch (...) {
  }
  // Has its own try block, so a failure to save the results does not keep the hidden versions from
  // being saved.
  try {
    stages.SaveHiddenVersions(HideList().Snapshot());
  } catch (...) {
  }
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

void RunCheck(const CheckStagesFactory& makeStages) {
  std::unique_ptr<CheckStages> stages = makeStages();
  ResetLists();                                  // 1
  Boundary();
  stages->ScanInventory();                       // 2
  Boundary();
  stages->WriteInventoryFile();                  // 3
  ReportProgress(30);                            // 4
  stages->LoadRules();                           // 5
  Boundary();
  stages->BuildMatchingInput();                  // 6
  ReportProgress(50);                            // 7
  ServiceQueryContext context;                   // 8
  try {                                          // 9: whatever was read stays
    stages->LoadHiddenVersions();
  } catch (...) {
  }
  Boundary();
  stages->RefreshCatalogue();                    // 10
  Boundary();
  if (CatalogueList().Empty()) {                 // 11
    Summary().Reset();
    return;
  }
  Text id = stages->ReadUserFlagId();            // 12
  // An identifier that is not confirmed is dropped, and the query then runs with an empty one.
  if (!id.empty() && !stages->PullCustomisations(id)) id.clear();
  Boundary();
  stages->FirstRunSetup();                       // 13
  Boundary();
  stages->ApplyRenameTable();                    // 14
  Boundary();
  stages->MatchCandidates(context);              // 15
  Boundary();
  SortResultsByName();                           // 16
  SaveResultFiles(*stages);
  CountUpdates(context.SoftList);
  Boundary();
  stages->QueryService(context, id);             // 17
  // Depends on the query stage having reported 99; without that there is no delay.
  if (Progress().percent() == 99)                // 18
    CurrentPlatform().clock->SleepMs(1000);
  TakeAnswer(*stages, context);                  // 19
  UpdateIdentity(*stages, id);                   // 20
}                                                // 21: the stages object goes with the scope

}  // namespace vq
