// The installed programs prepared for matching against the service catalogue, and the working
// state of matching for one check.
#pragma once

#include <memory>
#include <vector>

#include "base/text.h"
#include "pipeline/local_program.h"
#include "matching/rename_table.h"
#include "matching/rule_file.h"

namespace vq {

// One installed program with its normalised name and version. Fields in record order.
struct MatchCandidate {
  Text name;               // normalised name; the display name when that is empty
  Text version;            // normalised version, never empty
  Text fileVersion;
  Text shortcutPath;
  Text reserveExePath;
  Text exePath;
  Text exeFileVersion;
  Text exeNumericVersion;
  Text productVersion;
  Text productName;
  Text companyName;
  Text regPath;
  Text regKeyName;
  Text displayName;        // as the program gives it
  Text displayVersion;
  Text publisher;
  Text iconPath;           // see CandidateIconPath
  Text uninstallText;
  int nativeView = 0;
  int bitness = 0;         // 0 32-bit, 1 64-bit
  int shortcutFolder = 0;
  std::shared_ptr<const RuleSection> rule;  // keeps its rule set alive; null when none applied
};

// The working object of matching for one check.
struct MatchingState {
  std::vector<MatchCandidate> candidates;
  RenameTable renameTable;
};

// The display icon; without one, the uninstall text with surrounding double quotes removed
// (only when it both begins and ends with one) and then a trailing ",0" removed.
Text CandidateIconPath(const LocalProgram& program);

// Normalises every program (with the rule FindRule picks from the process-wide rule set) and
// adds those with a version to the candidates, in list order. A program whose display name or
// name equals an earlier candidate's (case ignored) is merged into the first such candidate:
// of the same bitness the higher version wins; of different bitness the 64-bit one wins.
void BuildCandidates(const std::vector<LocalProgram>& programs, MatchingState& state);

// Loads the rename table of the check into the state.
inline void LoadRenameTable(MatchingState& state) { LoadRenameTable(state.renameTable); }

// With a rename table: removes the candidates whose display name or name is an excluded name
// (case ignored).
void DropExcludedCandidates(MatchingState& state);

}  // namespace vq
