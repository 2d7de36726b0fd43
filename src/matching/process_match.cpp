/*
 * Decides which updates a matched program is offered and records the outcome. ProcessMatch
 * corrects the installed version through the rename table, and MatchStatus turns the comparison
 * with the stable and beta versions into a status: -1 installed is newer, 0 up to date, 1 stable,
 * 2 beta, 3 both. A positive status adds results and settles the program's hide list entry, which
 * may replace the flags first derived from the status. Status and flags are then recorded for any
 * status. Hiding shows in the flags alone; the results are appended regardless.
 */
#include <algorithm>
#include <utility>

#include "matching/compare_versions.h"
#include "matching/match_candidates.h"

namespace vq {
namespace {

// Compared by value, not by bit: -1 has both low bits set and would pass a bit test.
bool HasStable(int status) { return status == 1 || status == 3; }
bool HasBeta(int status) { return status == 2 || status == 3; }

bool NamedIn(const std::vector<Text>& names, TextView sname) {
  return std::any_of(names.begin(), names.end(), [&](const Text& n) { return EqualsNoCase(n, sname); });
}

// A stored choice outside 1..3 is no choice.
int StoredChoice(int set) { return set >= 1 && set <= 3 ? set : 0; }

// Only one track offered. `shown`, `thisHidden` and `allHidden` are the track's bits.
VisibilityBits SettleSingleTrack(Text& storedVersion, int& storedSet, TextView offered, int shown, int thisHidden,
                                 int allHidden) {
  const int set = StoredChoice(storedSet);
  if (storedVersion == offered) {
    if (set == ShowAllVersions) return shown;
    if (set == HideThisVersion) return thisHidden;
    // Reached by HideAllVersions and also by no choice: a stored 0 for the version already offered
    // counts as hidden here, whereas SettleTrackOfBoth shows it.
    return allHidden;
  }
  // The offered version is recorded even when the track stays hidden. "Hide this version" was tied
  // to the old version, so it lapses to ShowAllVersions.
  storedVersion = Text(offered);
  if (set == HideAllVersions) return allHidden;
  storedSet = ShowAllVersions;
  return shown;
}

// Both tracks offered: returns the track's bit and leaves the state it stands for.
VisibilityBits SettleTrackOfBoth(Text& storedVersion, int& storedSet, TextView offered, int shown, int thisHidden,
                                 int allHidden) {
  const int set = StoredChoice(storedSet);
  // Must be taken before the next line overwrites the stored version; afterwards the two would be
  // equal in each case and HideThisVersion would never lapse.
  const bool sameVersion = storedVersion == offered;
  storedVersion = Text(offered);
  if (set == HideAllVersions) return allHidden;
  if (set == HideThisVersion && sameVersion) return thisHidden;
  storedSet = ShowAllVersions;
  return shown;
}

}  // namespace

Text ResultIconPath(TextView iconPath) {
  if (iconPath.empty()) return {};
  // The search is case-sensitive and starts at index 1. "C:\P\app.exe,0" is cut to "C:\P\app.exe";
  // without a match, the text from the last dot on gives way to ".exe", so "app.ico" becomes
  // "app.exe".
  const std::size_t exe = iconPath.find(u".exe", 1);
  if (exe != TextView::npos) return Text(iconPath.substr(0, exe + 4));
  const std::size_t dot = iconPath.rfind(u'.');
  return Text(dot == TextView::npos ? TextView() : iconPath.substr(0, dot)) + u".exe";
}

Text AdjustedVersion(const RenameTable& table, TextView sname, Text version) {
  if (!table.Present) return version;
  const auto fix = std::find_if(table.VersionFixes.begin(), table.VersionFixes.end(), [&](const VersionFix& f) {
    return EqualsNoCase(f.Name, sname) && f.Version == version;
  });
  if (fix != table.VersionFixes.end()) version = fix->Rversion;
  if (NamedIn(table.FoldedNames, sname) && std::count(version.begin(), version.end(), u'.') >= 3)
    version.erase(version.find(u'.', version.find(u'.') + 1), 1);
  return version;
}

int ComparedElements(const RenameTable& table, TextView sname) {
  return table.Present && NamedIn(table.TwoPartNames, sname) ? 2 : 6;
}

int MatchStatus(TextView installed, TextView stable, TextView beta, int count) {
  const int c1 = CompareVersions(installed, stable, count);
  const bool stableNewer = c1 == -1;
  bool localNewer = c1 == 1;
  bool betaNewer = false;
  // A beta counts only if it is newer than the stable version. It then decides `localNewer`
  // afresh: installed 1.7 is newer than stable 1.5, but beta 2.0 is newer still, so the status is
  // 2 and not -1.
  if (!EqualsNoCase(beta, u"0") && CompareVersions(stable, beta, count) == -1) {
    const int c2 = CompareVersions(installed, beta, count);
    localNewer = c2 == 1;
    betaNewer = c2 == -1;
  }
  if (localNewer) return -1;
  return (betaNewer ? 2 : 0) + (stableNewer ? 1 : 0);
}

VisibilityBits StatusFlags(int status) {
  switch (status) {
    case 0: return 0;
    case 1: return visibility::kStableShown;
    case 2: return visibility::kBetaShown;
    // Takes 3 and also -1, so a program newer than the catalogue carries the same bits as one with
    // both updates.
    default: return visibility::kStableShown | visibility::kBetaShown;
  }
}

// Expects a status of 1 to 3; anything but 1 and 2 is settled as both. A track no longer offered
// is emptied, and the user's choice for it is forgotten.
VisibilityBits SettleHiddenEntry(HiddenVersionEntry& entry, int status, TextView installed, TextView stable,
                                 TextView beta) {
  using namespace visibility;
  entry.Version = Text(installed);
  switch (status) {
    case 1:
      entry.BetaSet = 0;
      entry.BetaVersion.clear();
      {
        const VisibilityBits flags = SettleSingleTrack(entry.StabVersion, entry.StabSet, stable, kStableShown,
                                                       kStableThisHidden, kStableAllHidden);
        // Shown as "all versions hidden": the stored stable choice says so too.
        if (flags == kStableAllHidden) entry.StabSet = HideAllVersions;
        return flags;
      }
    case 2:
      entry.StabSet = 0;
      entry.StabVersion.clear();
      return SettleSingleTrack(entry.BetaVersion, entry.BetaSet, beta, kBetaShown, kBetaThisHidden, kBetaAllHidden);
    default:
      // The calls touch separate fields, so their order does not matter, and their bits do not
      // overlap.
      return SettleTrackOfBoth(entry.StabVersion, entry.StabSet, stable, kStableShown, kStableThisHidden,
                               kStableAllHidden) |
             SettleTrackOfBoth(entry.BetaVersion, entry.BetaSet, beta, kBetaShown, kBetaThisHidden, kBetaAllHidden);
  }
}

void ProcessMatch(const CatalogueEntry& entry, const MatchingState& state, MatchCandidate& candidate,
                  ServiceQueryContext& context) {
  const RenameTable& table = state.renameTable;
  const Text icon = ResultIconPath(candidate.iconPath);
  const Text o = AdjustedVersion(table, entry.sname, candidate.version);
  const int status = MatchStatus(o, entry.shsv, entry.shbv, ComparedElements(table, entry.sname));
  VisibilityBits flags = StatusFlags(status);

  if (status > 0) {
    const auto offer = [&](const Text& upVersion, int isBeta) {
      UpdateResult r;
      r.Version = o;
      r.Name = candidate.name;
      r.UpVersion = upVersion;
      r.Icon = icon;
      r.ID = entry.srid;
      r.unstall = candidate.uninstallText;
      r.nPlatform = entry.platform;
      r.IsBeta = isBeta;
      ResultList().Append(std::move(r));
    };
    if (HasStable(status)) offer(entry.shsv, 0);
    if (HasBeta(status)) offer(entry.shbv, 1);

    // Lowered after the results were built, so those keep the display spelling while the hide list
    // gets lower case.
    candidate.name = ToLower(candidate.name);
    HideList().WithItems([&](std::vector<HiddenVersionEntry>& hidden) {
      const auto found = std::find_if(hidden.begin(), hidden.end(),
                                      [&](const HiddenVersionEntry& h) { return EqualsNoCase(h.Name, candidate.name); });
      if (found != hidden.end()) {
        flags = SettleHiddenEntry(*found, status, o, entry.shsv, entry.shbv);
        return;
      }
      // A new entry shows the offered tracks, which agrees with the flags already taken from the
      // status, so `flags` needs no change.
      HiddenVersionEntry added;
      added.Version = o;
      added.Name = candidate.name;
      if (HasBeta(status)) {
        added.BetaVersion = entry.shbv;
        added.BetaSet = ShowAllVersions;
      }
      if (HasStable(status)) {
        added.StabVersion = entry.shsv;
        added.StabSet = ShowAllVersions;
      }
      hidden.push_back(std::move(added));
    });
  }

  const Text statusText = ToText(status);
  const Text flagsText = ToText(flags);
  context.SoftList.push_back({entry.srid, o, statusText, flagsText});
  // Lowered again because a status of 0 or -1 skipped the block above.
  MatchedList().Append({entry.srid, o, statusText, ToLower(candidate.name), flagsText});
}

}  // namespace vq
