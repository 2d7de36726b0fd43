// The rule file: per-program corrections for matching, one INI section per rule, kept as
// "data/rule.ini" in the rule folder of the platform and refreshed from the update service.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "base/text.h"
#include "matching/find_rule_index.h"

namespace vq {

class IniFile;

// One section of the rule file. Lists keep their empty items ("a|" is "a" and "").
struct RuleSection {
  Text sectionName;
  bool hasAlias = false;  // "alias" is not empty
  std::vector<Text> alias;
  bool hasExclude = false;  // "exclude" is not empty
  std::vector<Text> exclude;
  Text name;
  bool delVerAfter = true;
  std::vector<Text> specialDelWith;
  std::vector<Text> specialDelAfter;
  std::vector<Text> specialReplaceWithLast;
  std::vector<Text> specialKeep;
  bool noDelBigVer = false;
  std::vector<int> findVerOrder;  // four integers 1..4, or empty
  std::vector<Text> formatNameRenameFrom;
  std::vector<Text> formatNameRenameTo;
  std::vector<Text> formatVersionReviseFrom;
  std::vector<Text> formatVersionReviseTo;
  bool useNormFileVer = false;
  Text regValueAsVer;  // "root|key path|value name"
  Text reserveExe;
};

// The rules in file order, with an index of their lower-cased section names for the lookup.
class RuleSet {
 public:
  RuleSet() = default;
  explicit RuleSet(std::vector<RuleSection> sections);

  const std::vector<RuleSection>& sections() const { return sections_; }
  std::size_t size() const { return sections_.size(); }
  // The first section whose lower-cased name occurs in `lowerText`; null when none does.
  const RuleSection* FirstOccurringIn(TextView lowerText) const;

 private:
  std::vector<RuleSection> sections_;
  OccurrenceIndex names_;  // the lower-cased section names
};

// The rename keys ("formatNameRenameFrom"/"To", "formatVersionReviseFrom"/"To"): when both lists
// have the same non-zero length, the first entry of `from` that equals the whole `text`, case
// ignored, replaces it by the entry of `to` at the same place.
void ApplyRenameLists(const std::vector<Text>& from, const std::vector<Text>& to, Text& text);

// Reads every section of a parsed rule file, with the read buffers and defaults of each key.
RuleSet ReadRuleSet(const IniFile& ini);
// Empty when the file cannot be read or is past the INI reader's limits.
std::optional<RuleSet> ReadRuleFile(const std::filesystem::path& path);

// The process-wide rule set: empty until the first load, then replaced whole by each load.
// Holders of the pointer keep the set they took alive.
std::shared_ptr<const RuleSet> CurrentRuleSet();
void ReplaceRuleSet(RuleSet rules);

// "data/rule.ini" in the platform's rule folder; empty when that folder is unknown.
std::filesystem::path RuleFilePath();

}  // namespace vq
