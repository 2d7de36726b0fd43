#include "shell/check_stages.h"

#include "base/utf.h"
#include "inventory/inventory_scan.h"
#include "inventory/local_inventory_file.h"
#include "inventory/os_identification.h"
#include "matching/catalogue_index.h"
#include "matching/match_candidates.h"
#include "matching/rule_file.h"
#include "pipeline/check_problems.h"
#include "service/catalogue.h"
#include "service/customisation.h"
#include "service/result_files.h"
#include "service/rule_download.h"
#include "service/service_query.h"
#include "settings/settings_keys.h"
#include "shell/check_outcome.h"
#include "shell/first_run.h"

namespace vq {
namespace {

// The inventory sees the rule set of the previous check (the file is loaded after the scan).
InventoryRuleLookup PreviousRules() {
  std::vector<InventoryRuleSection> sections;
  // With no rule set loaded the list stays empty and the lookup is made from no sections.
  if (auto rules = CurrentRuleSet())
    for (const auto& s : rules->sections()) sections.push_back({s.sectionName, s.useNormFileVer, s.reserveExe});
  return MakeInventoryRuleLookup(std::move(sections));
}

}  // namespace

void SystemCheckStages::ScanInventory() {
  InventoryScan scan;
  scan.rules = PreviousRules();
  ScanInstalledPrograms(scan, programs_);
  if (scan.uninstallCut)
    RecordCheckProblem({CheckProblemKind::LimitReached, "installed programs", 0, Utf16ToUtf8(DescribeUninstallCut(scan))});
}

void SystemCheckStages::WriteInventoryFile() {
  if (!SaveLocalInventory(programs_)) RecordCheckProblem({CheckProblemKind::FileNotWritten, "inventory file"});
}

void SystemCheckStages::LoadRules() { LoadRuleFile(); }

void SystemCheckStages::BuildMatchingInput() { BuildCandidates(programs_, matching_); }

// The vq:: prefix is needed: the bare name would find this member first and call itself without
// end.
void SystemCheckStages::LoadHiddenVersions() { vq::LoadHiddenVersions(); }

void SystemCheckStages::RefreshCatalogue() {
  DropCatalogueListIndex();  // the old index goes before the new catalogue is read
  vq::RefreshCatalogue();
  IndexCatalogueList();  // built once here, so matching only looks up
  if (CatalogueList().Empty()) RecordCheckProblem({CheckProblemKind::AnswerUnreadable, "catalogue", 0, "no catalogue"});
}

Text SystemCheckStages::ReadUserFlagId() { return vq::ReadUserFlagId(); }

bool SystemCheckStages::PullCustomisations(const Text& id, bool& merged) {
  return vq::PullCustomisations(id, merged);
}

void SystemCheckStages::FirstRunSetup() {
  // Made on the first call and kept, so a repeated call uses the same holder.
  if (!tasks_) tasks_ = std::make_unique<TaskHolder>();
  vq::FirstRunSetup(*tasks_);
}

void SystemCheckStages::ApplyRenameTable() {
  LoadRenameTable(matching_);
  DropExcludedCandidates(matching_);
}

void SystemCheckStages::MatchCandidates(ServiceQueryContext& context) { vq::MatchCandidates(matching_, context); }

bool SystemCheckStages::SaveUpdateResults(const std::vector<UpdateResult>& results) {
  return vq::SaveUpdateResults(results);
}

bool SystemCheckStages::SaveHiddenVersions(const std::vector<HiddenVersionEntry>& entries) {
  return vq::SaveHiddenVersions(entries);
}

void SystemCheckStages::QueryService(ServiceQueryContext& context, const Text& id) {
  MachineDescription machine;
  machine.os = GetOsBitnessAndName(machine.bit);
  machine.betaHidden = vq::IsBetaHiddenStored();
  vq::QueryService(context, id, machine);
}

bool SystemCheckStages::IsBetaHiddenStored() { return vq::IsBetaHiddenStored(); }

void SystemCheckStages::WriteUserFlagId(const Text& id) {
  if (!vq::WriteUserFlagId(id))
    RecordCheckProblem({CheckProblemKind::FileNotWritten, kStoredOutcomeProblem, 0,
                        Utf16ToUtf8(settings::kUserFlagId.name)});
}

CheckStagesFactory SystemCheckStagesFactory() {
  // Each call makes a new object, so no programs or candidates carry over from one check to the
  // next.
  return [] { return std::make_unique<SystemCheckStages>(); };
}

}  // namespace vq
