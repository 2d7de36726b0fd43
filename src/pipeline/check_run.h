// One update check from start to end. The spine here fixes the order of the stages, the
// progress values and the outcome; each stage's work is supplied through CheckStages.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "pipeline/update_records.h"

namespace vq {

// The check's exchange with the update service: filled by matching, answered by the query.
struct ServiceQueryContext {
  std::vector<SoftListItem> SoftList;
  std::vector<Text> AnswerTexts;  // empty, or status then results address
};

// The stages other parts of the system supply. One object per check: it owns the check's
// working state (local program list, matching state) and is destroyed when the check ends.
// Every member runs on the check's worker thread.
class CheckStages {
 public:
  virtual ~CheckStages() = default;
  virtual void ScanInventory() {}                                           // stage 2
  virtual void WriteInventoryFile() {}                                      // stage 3
  virtual void LoadRules() {}                                               // stage 5
  virtual void BuildMatchingInput() {}                                      // stage 6
  virtual void LoadHiddenVersions() {}                                      // stage 9; may throw
  virtual void RefreshCatalogue() {}                                        // stage 10
  virtual Text ReadUserFlagId() { return {}; }                              // stage 12
  // Stage 12; false when the service did not confirm the identifier. `merged`: HideList took
  // the service's choices, so the hide file is written in stage 16 (and not before: a check
  // stopped before then leaves every file as it was).
  virtual bool PullCustomisations(const Text& id, bool& merged) { return true; }
  virtual void FirstRunSetup() {}                                           // stage 13
  virtual void ApplyRenameTable() {}                                        // stage 14
  virtual void MatchCandidates(ServiceQueryContext& context) {}             // stage 15
  // Stage 16; true when the file now holds the list. May throw.
  virtual bool SaveUpdateResults(const std::vector<UpdateResult>& results) { return true; }
  virtual bool SaveHiddenVersions(const std::vector<HiddenVersionEntry>& entries) { return true; }
  virtual void QueryService(ServiceQueryContext& context, const Text& id) {}         // stage 17
  virtual bool IsBetaHiddenStored() { return false; }                       // stage 19
  virtual void WriteUserFlagId(const Text& id) {}                           // stage 20
};

using CheckStagesFactory = std::function<std::unique_ptr<CheckStages>()>;

struct CheckRunOptions {
  // Stage 18: hold 99 % for a second so a progress bar is seen full.
  bool holdFullProgress = true;
};

enum class CheckRunEnd { Completed, Cancelled };

// The worker thread's body: runs one whole check with the stages the factory makes. A cancel
// (the gate) is taken at the stage boundaries before the result files are written; the lists
// and the summary are then put back as they were before the check, and no result file has been
// written. From the result files on,
// the check runs to its end, so its files and lists are complete. A pause is held at every safe
// point, also the one after the last stage, so a paused check never ends.
CheckRunEnd RunCheck(const CheckStagesFactory& makeStages, const CheckRunOptions& options = {});

// Counts the offered updates of the reported programs into the summary.
void CountUpdates(const std::vector<SoftListItem>& softList);

// The identifier at the end of a results address: the last character dropped, then the text
// after the last "/".
Text IdentifierFromResultsUrl(const Text& url);

}  // namespace vq
