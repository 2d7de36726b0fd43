/*
 * Turns the INI rule file into a RuleSet and holds the one set that the whole process shares.
 * ReadRuleFile parses the file, ReadSection converts each section, and the RuleSet constructor
 * indexes the names for lookup. Reading does not touch the shared set; a caller publishes the
 * result through ReplaceRuleSet, and CurrentRuleSet hands out the pointer.
 */
#include "matching/rule_file.h"

#include <mutex>

#include "base/files.h"
#include "matching/ini_file.h"
#include "matching/text_edit.h"
#include "platform/platform.h"

namespace vq {
namespace {

// The process-wide rule set, behind its mutex.
struct Shared {
  std::mutex mutex;
  // Starts as an empty set, not as null, so the pointer can be used before the first load.
  std::shared_ptr<const RuleSet> rules = std::make_shared<RuleSet>();
};

Shared& State() {
  static Shared state;
  return state;
}

// The buffer of 5 leaves four characters: "00001" is read as "0000" and is false. Other non-zero
// numbers such as "7" or "-1" are true, and text without a leading number is false.
bool ReadFlag(const IniFile& ini, TextView section, TextView key, TextView defaultValue) {
  return ParseLeadingInt(ini.GetString(section, key, defaultValue, 5)) != 0;
}

// Exactly four digits 1..4 (repeats allowed); anything else is no order at all.
std::vector<int> ParseFindVerOrder(TextView value) {
  std::vector<int> order;
  if (value.size() != 4) return order;
  for (char16_t c : value) {
    if (c < u'1' || c > u'4') return {};
    order.push_back(c - u'0');
  }
  return order;
}

// Buffer sizes include a terminator, so 64 keeps 63 characters. A list is cut to its buffer before
// it is split.
RuleSection ReadSection(const IniFile& ini, const Text& section) {
  auto text = [&](TextView key, std::size_t buffer) { return ini.GetString(section, key, u"", buffer); };
  auto list = [&](TextView key) { return SplitList(text(key, 260)); };

  RuleSection r;
  r.sectionName = section;
  r.alias = list(u"alias");
  r.hasAlias = !r.alias.empty();
  r.exclude = list(u"exclude");
  r.hasExclude = !r.exclude.empty();
  r.name = text(u"name", 64);
  // On when the key is absent, unlike the other flags; a key present with an empty value turns it
  // off.
  r.delVerAfter = ReadFlag(ini, section, u"delVerAfter", u"1");
  r.specialDelWith = list(u"specialDelWith");
  r.specialDelAfter = list(u"specialDelAfter");
  r.specialReplaceWithLast = list(u"specialReplaceWithLast");
  r.specialKeep = list(u"specialKeep");
  r.noDelBigVer = ReadFlag(ini, section, u"NoDelBigVer", u"0");
  r.findVerOrder = ParseFindVerOrder(text(u"findVerOrder", 20));
  r.formatNameRenameFrom = list(u"formatNameRenameFrom");
  r.formatNameRenameTo = list(u"formatNameRenameTo");
  r.formatVersionReviseFrom = list(u"formatVersionReviseFrom");
  r.formatVersionReviseTo = list(u"formatVersionReviseTo");
  r.useNormFileVer = ReadFlag(ini, section, u"useNormFileVer", u"0");
  r.regValueAsVer = text(u"regValueAsVer", 260);
  r.reserveExe = text(u"reserveExe", 260);
  return r;
}

}  // namespace

// The index answers with positions, so the names must go in exactly in the order of sections_.
RuleSet::RuleSet(std::vector<RuleSection> sections) : sections_(std::move(sections)) {
  std::vector<Text> lowerNames;
  lowerNames.reserve(sections_.size());
  for (const RuleSection& r : sections_) lowerNames.push_back(ToLower(r.sectionName));
  names_ = OccurrenceIndex(std::move(lowerNames));
}

// Only the section names are lower-cased here, so the caller must lower the text. The result
// points into this set and is valid only as long as the set lives.
const RuleSection* RuleSet::FirstOccurringIn(TextView lowerText) const {
  const std::size_t first = names_.FirstIn(lowerText);
  return first == OccurrenceIndex::kNone ? nullptr : &sections_[first];
}

// Stops at the first match, so a replacement is not renamed again: with from {a, b} and to {b, c},
// "A" becomes "b", not "c".
void ApplyRenameLists(const std::vector<Text>& from, const std::vector<Text>& to, Text& text) {
  if (from.empty() || from.size() != to.size()) return;
  for (std::size_t k = 0; k < from.size(); ++k) {
    if (EqualsNoCase(from[k], text)) {
      text = to[k];
      return;
    }
  }
}

RuleSet ReadRuleSet(const IniFile& ini) {
  std::vector<RuleSection> sections;
  for (const Text& name : ini.SectionNames(8449)) sections.push_back(ReadSection(ini, name));
  return RuleSet(std::move(sections));
}

std::optional<RuleSet> ReadRuleFile(const std::filesystem::path& path) {
  auto ini = IniFile::Read(path, kRuleFileReadLimit);
  if (!ini) return std::nullopt;
  return ReadRuleSet(*ini);
}

std::shared_ptr<const RuleSet> CurrentRuleSet() {
  // The lock covers only the copying of the pointer; the set behind it is const and is read
  // without the lock.
  std::lock_guard lock(State().mutex);
  return State().rules;
}

void ReplaceRuleSet(RuleSet rules) {
  // Allocated before the lock is taken, so readers do not wait for it.
  auto fresh = std::make_shared<const RuleSet>(std::move(rules));
  std::lock_guard lock(State().mutex);
  State().rules = std::move(fresh);
}

std::filesystem::path RuleFilePath() {
  AppPaths* paths = CurrentPlatform().paths;
  if (!paths) return {};
  const auto folder = paths->RuleFolder();
  // Without this check an empty folder would give the relative path "data/rule.ini", which depends
  // on the current directory.
  if (folder.empty()) return {};
  return folder / "data" / "rule.ini";
}

}  // namespace vq
