/*
 * Turns scanned programs into match candidates and folds programs of the same name into one. Each
 * program gets its rule, is normalized, is dropped if no version remains, and is then appended or
 * merged into the first candidate that shares its display name or name. A list of lower-cased keys
 * runs parallel to the candidates while they are built, and each append or merge must keep the two
 * in step. Removing excluded names is a separate step on the same state.
 */
#include <algorithm>
#include <utility>

#include "matching/compare_versions.h"
#include "matching/find_rule.h"
#include "matching/match_candidate.h"
#include "matching/normalize_program.h"

namespace vq {
namespace {

MatchCandidate MakeCandidate(const LocalProgram& p, NormalizedProgram normalized,
                             std::shared_ptr<const RuleSection> rule) {
  MatchCandidate c;
  // A name normalized away to nothing falls back to the display name: a program called "1.0" of
  // version 1.0 keeps "1.0".
  c.name = normalized.name.empty() ? p.DisplayName : std::move(normalized.name);
  c.version = std::move(normalized.version);
  c.fileVersion = p.FileVersion;
  c.shortcutPath = p.ShortcutPath;
  c.reserveExePath = p.ReserveExePath;
  c.exePath = p.ExeFullPath;
  c.exeFileVersion = p.ExeFileVersion;
  c.exeNumericVersion = p.ExeFileVersionByDigits;
  c.productVersion = p.ProductVersion;
  c.productName = p.ProductName;
  c.companyName = p.CompanyName;
  c.regPath = p.RegPath;
  c.regKeyName = p.RegKeyName;
  c.displayName = p.DisplayName;
  c.displayVersion = p.DisplayVersion;
  c.publisher = p.Publisher;
  c.iconPath = CandidateIconPath(p);
  c.uninstallText = p.UninstallString;
  c.nativeView = p.NativeView;
  c.bitness = p.Bitness;
  c.shortcutFolder = p.ShortcutFolder;
  c.rule = std::move(rule);
  return c;
}

// Lower-cased display name and name of each candidate, kept beside the list so that the merge
// search does not lower-case every earlier candidate again for every program.
struct MergeKeys {
  Text displayName;
  Text name;
};

MergeKeys KeysOf(const MatchCandidate& c) { return {ToLower(c.displayName), ToLower(c.name)}; }

// Folds a program into a candidate of the same name. With differing bitness a 64-bit newcomer
// replaces the candidate whole, whatever the versions, and any other is dropped. With equal
// bitness only a strictly higher version changes it, and then name, rule, registry and executable
// paths stay those of the earlier program.
void Merge(MatchCandidate& existing, MergeKeys& keys, MatchCandidate&& added, MergeKeys&& addedKeys) {
  if (existing.bitness != added.bitness) {
    if (added.bitness == 1) {
      existing = std::move(added);
      keys = std::move(addedKeys);
    }
    return;
  }
  if (CompareVersions(added.version, existing.version, 6) != 1) return;
  existing.version = std::move(added.version);
  existing.displayName = std::move(added.displayName);
  existing.displayVersion = std::move(added.displayVersion);
  existing.fileVersion = std::move(added.fileVersion);
  existing.productVersion = std::move(added.productVersion);
  // keys.name is left alone because existing.name has not changed.
  keys.displayName = std::move(addedKeys.displayName);
  // The uninstall text moves only together with an icon path, so both keep coming from the same
  // program.
  if (!added.iconPath.empty()) {
    existing.iconPath = std::move(added.iconPath);
    existing.uninstallText = std::move(added.uninstallText);
  }
}

}  // namespace

Text CandidateIconPath(const LocalProgram& program) {
  if (!program.DisplayIcon.empty()) return program.DisplayIcon;
  Text icon = program.UninstallString;
  // The size check keeps a lone quote from being taken for both ends. Quotes come off before the
  // suffix, so a ",0" inside them is removed too, while a ",0" behind the closing quote leaves the
  // quotes in place.
  if (icon.size() >= 2 && icon.front() == u'"' && icon.back() == u'"') icon = icon.substr(1, icon.size() - 2);
  if (icon.ends_with(u",0")) icon.resize(icon.size() - 2);
  return icon;
}

void BuildCandidates(const std::vector<LocalProgram>& programs, MatchingState& state) {
  std::vector<MatchCandidate>& candidates = state.candidates;
  std::vector<MergeKeys> keys;
  keys.reserve(candidates.size() + programs.size());
  // Candidates already in the state take part in the merge as well.
  for (const MatchCandidate& c : candidates) keys.push_back(KeysOf(c));

  for (const LocalProgram& p : programs) {
    std::shared_ptr<const RuleSection> rule =
        FindRule(p.DisplayName, p.DisplayVersion, p.FileVersion, p.ProductVersion);
    // Normalisation may cut a tag out of the version texts; the candidate keeps the originals.
    NormalizedProgram normalized =
        NormalizeProgram(InputBlock{p.DisplayName, p.DisplayVersion, p.FileVersion, p.ProductVersion}, rule.get());
    if (normalized.version.empty()) continue;

    MatchCandidate added = MakeCandidate(p, std::move(normalized), std::move(rule));
    // The keys must be taken here, before added is moved from.
    MergeKeys addedKeys = KeysOf(added);
    // The first hit by either key wins, even if a later candidate would fit on both.
    const auto same = std::find_if(keys.begin(), keys.end(), [&](const MergeKeys& k) {
      return k.displayName == addedKeys.displayName || k.name == addedKeys.name;
    });
    if (same == keys.end()) {
      candidates.push_back(std::move(added));
      keys.push_back(std::move(addedKeys));
    } else {
      const std::size_t i = static_cast<std::size_t>(same - keys.begin());
      Merge(candidates[i], keys[i], std::move(added), std::move(addedKeys));
    }
  }
}

void DropExcludedCandidates(MatchingState& state) {
  const RenameTable& table = state.renameTable;
  // Excluded names have no effect unless the table is marked present.
  if (!table.Present || table.ExcludedNames.empty()) return;
  std::erase_if(state.candidates, [&](const MatchCandidate& c) {
    return std::any_of(table.ExcludedNames.begin(), table.ExcludedNames.end(), [&](const Text& excluded) {
      return EqualsNoCase(excluded, c.displayName) || EqualsNoCase(excluded, c.name);
    });
  });
}

}  // namespace vq
