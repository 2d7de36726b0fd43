// The stages of a real check: every stage of the check run backed by the part of the system
// that supplies it. One object per check, made on the check's worker thread.
#pragma once

#include <memory>
#include <vector>

#include "pipeline/local_program.h"
#include "matching/match_candidate.h"
#include "pipeline/check_run.h"
#include "shell/task_holder.h"

namespace vq {

class SystemCheckStages final : public CheckStages {
 public:
  void ScanInventory() override;
  void WriteInventoryFile() override;
  void LoadRules() override;
  void BuildMatchingInput() override;
  void LoadHiddenVersions() override;
  void RefreshCatalogue() override;
  Text ReadUserFlagId() override;
  bool PullCustomisations(const Text& id, bool& merged) override;
  void FirstRunSetup() override;
  void ApplyRenameTable() override;
  void MatchCandidates(ServiceQueryContext& context) override;
  bool SaveUpdateResults(const std::vector<UpdateResult>& results) override;
  bool SaveHiddenVersions(const std::vector<HiddenVersionEntry>& entries) override;
  void QueryService(ServiceQueryContext& context, const Text& id) override;
  bool IsBetaHiddenStored() override;
  void WriteUserFlagId(const Text& id) override;

  const std::vector<LocalProgram>& programs() const { return programs_; }

 private:
  std::vector<LocalProgram> programs_;
  MatchingState matching_;
  std::unique_ptr<TaskHolder> tasks_;  // made on the worker thread, used only there
};

// The factory RunCheck takes.
CheckStagesFactory SystemCheckStagesFactory();

}  // namespace vq
