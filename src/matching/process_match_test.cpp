/*
 * Checks each step of match processing with tables, then ProcessMatch as a whole through its
 * effects. The hide list rows are written once in stable terms and carried over to the beta track
 * by a factor of 8. The ProcessMatch tests compare complete snapshots of the process-wide result,
 * hide and matched lists, so they need those lists empty at the start of a test. Within one test
 * the candidate and the context are reused from call to call, and their changes add up.
 */
#include <gtest/gtest.h>

#include <string>

#include "matching/match_candidates.h"
#include "matching/matching_test_support.h"

namespace vq {
namespace {

// A leading ".exe" is skipped because the search starts at index 1. ".exe" alone therefore takes
// the other path: its last dot is at 0, nothing is kept before it, and ".exe" is appended again.
// "APP.EXE" takes that path too, which is why its ending comes back in lower case.
TEST(ResultIconPathTest, CutsAfterTheFirstExe) {
  const struct {
    Text icon, expected;
  } cases[] = {
      {u"", u""},
      {u"C:\\P\\app.exe", u"C:\\P\\app.exe"},
      {u"C:\\P\\app.exe,0", u"C:\\P\\app.exe"},
      {u"\"C:\\P\\app.exe\" /S", u"\"C:\\P\\app.exe"},
      {u"C:\\P\\tool.exe\\sub\\x.exe", u"C:\\P\\tool.exe"},
      {u".exeC:\\a.exe", u".exeC:\\a.exe"},  // the ".exe" at position 0 does not count
      {u".exe", u".exe"},
      {u"C:\\P\\app.ico", u"C:\\P\\app.exe"},
      {u"C:\\P.v2\\app", u"C:\\P.exe"},
      {u"C:\\P\\APP.EXE", u"C:\\P\\APP.exe"},  // case matters
      {u"app", u".exe"},
  };
  for (const auto& c : cases) EXPECT_EQ(ResultIconPath(c.icon), c.expected) << Utf16ToUtf8(c.icon);
}

RenameTable SampleRenames() {
  RenameTable t;
  t.Present = true;
  // The names differ only in case, so the second and third fix both apply to version "2" and their
  // order decides: "2.0", not "9.9".
  t.VersionFixes = {{u"Foo", u"1.0 build 7", u"1.0.7.1"}, {u"foo", u"2", u"2.0"}, {u"FOO", u"2", u"9.9"}};
  t.FoldedNames = {u"Foo"};
  t.TwoPartNames = {u"Bar"};
  return t;
}

TEST(RenameAdjustmentTest, VersionFixThenFolding) {
  const RenameTable table = SampleRenames();
  // The same entries with Present off, so any difference in the result comes from that flag alone.
  RenameTable absent = table;
  absent.Present = false;
  const struct {
    const RenameTable* table;
    Text sname, version, expected;
  } cases[] = {
      {&table, u"FOO", u"1.0 build 7", u"1.07.1"},  // fixed, then folded
      {&table, u"foo", u"2", u"2.0"},               // the first fix that applies
      {&table, u"foo", u"1.0 Build 7", u"1.0 Build 7"},  // the version must be equal exactly
      {&table, u"foo", u"1.2.3.4", u"1.23.4"},
      {&table, u"foo", u"1.2.3.4.5", u"1.23.4.5"},
      {&table, u"foo", u"1.2.3", u"1.2.3"},  // fewer than three dots
      {&table, u"Other", u"1.2.3.4", u"1.2.3.4"},
      {&absent, u"foo", u"1.2.3.4", u"1.2.3.4"},
      {&absent, u"Foo", u"1.0 build 7", u"1.0 build 7"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AdjustedVersion(*c.table, c.sname, c.version), c.expected) << Utf16ToUtf8(c.sname + u" " + c.version);

  // Names in the two-part list are matched without regard to case, here "bar" against "Bar".
  EXPECT_EQ(ComparedElements(table, u"bar"), 2);
  EXPECT_EQ(ComparedElements(table, u"Foo"), 6);
  EXPECT_EQ(ComparedElements(absent, u"Bar"), 6);
}

TEST(MatchStatusTest, Table) {
  // `count` is the number of version elements compared. A tagged version ranks below the plain
  // one: "2.0 beta 1" is offered stable 2.0, and an installed 2.0 is newer than beta "2.0 rc1".
  const struct {
    Text installed, stable, beta;
    int count, status;
  } cases[] = {
      {u"2.0", u"2.0", u"2.1", 6, 2},   // the beta is newer than the stable and the installed
      {u"2.2", u"2.0", u"2.1", 6, -1},  // installed newer than both
      {u"1.0", u"1.1", u"0", 6, 1},     // beta "0": no beta
      {u"1.1", u"1.1", u"0", 6, 0},
      {u"1.0", u"1.5", u"2.0", 6, 3},
      {u"1.7", u"1.5", u"2.0", 6, 2},   // newer than the stable, but the beta decides
      {u"2.1", u"2.0", u"2.1", 6, 0},   // equal to the beta
      {u"1.0", u"2.0", u"1.5", 6, 1},   // a beta older than the stable is not offered
      {u"2.0", u"1.0", u"0", 6, -1},
      {u"2.0 beta 1", u"2.0", u"0", 6, 1},
      {u"2.0", u"1.9", u"2.0 rc1", 6, -1},
      {u"3.5.1", u"3.5.9", u"0", 2, 0},  // two-part names
      {u"3.5.1", u"3.5.9", u"0", 6, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MatchStatus(c.installed, c.stable, c.beta, c.count), c.status)
        << Utf16ToUtf8(c.installed + u" / " + c.stable + u" / " + c.beta) << " on " << c.count;

  // -1 shares its value with status 3 below: 1 for the stable track plus 8 for the beta track.
  EXPECT_EQ(StatusFlags(-1), 9);
  EXPECT_EQ(StatusFlags(0), 0);
  EXPECT_EQ(StatusFlags(1), 1);
  EXPECT_EQ(StatusFlags(2), 8);
  EXPECT_EQ(StatusFlags(3), 9);
}

struct TrackRow {
  bool sameVersion;
  int storedSet;
  // 1 is shown, 2 this version hidden, 4 all versions hidden; times 8 they are the beta bits 8, 16
  // and 32.
  int flags;     // the track's bit, in stable terms (1, 2, 4)
  int setAfter;
};

// Takes the stable track first, while the structure holds the beta fields before the stable ones.
// The installed version "0.9" differs from the "1.0" passed by the tests, so its replacement can
// be seen.
HiddenVersionEntry Stored(Text stab, int stabSet, Text beta, int betaSet) {
  return {u"0.9", u"foo", std::move(beta), std::move(stab), betaSet, stabSet};
}

TEST(SettleHiddenEntryTest, StableUpdateOnly) {
  // 7 stands for a choice out of range and must behave like 0: with the same version it ends as
  // all hidden and is stored as 3, with another version it is shown and stored as 1.
  const TrackRow rows[] = {
      {true, 1, 1, 1},  {true, 2, 2, 2},  {true, 0, 4, 3},  {true, 3, 4, 3}, {true, 7, 4, 3},
      {false, 0, 1, 1}, {false, 1, 1, 1}, {false, 2, 1, 1}, {false, 3, 4, 3}, {false, 7, 1, 1},
  };
  for (const TrackRow& r : rows) {
    // The beta track starts filled, so that the expected entry proves it was emptied.
    HiddenVersionEntry e = Stored(r.sameVersion ? u"2.0" : u"1.9", r.storedSet, u"2.1 beta", 2);
    const int flags = SettleHiddenEntry(e, 1, u"1.0", u"2.0", u"0");
    SCOPED_TRACE(std::string(r.sameVersion ? "same" : "other") + " version, StabSet " + std::to_string(r.storedSet));
    EXPECT_EQ(flags, r.flags);
    // The beta track is emptied and stays so; the stable version becomes the offered one.
    EXPECT_EQ(e, (HiddenVersionEntry{u"1.0", u"foo", u"", u"2.0", 0, r.setAfter}));
  }
}

TEST(SettleHiddenEntryTest, BetaUpdateOnly) {
  // The third row differs from the stable table: the bit says all hidden, but the stored 0 stays
  // 0, since only the stable case writes HideAllVersions back.
  const TrackRow rows[] = {
      {true, 1, 1, 1},  {true, 2, 2, 2},  {true, 0, 4, 0},  {true, 3, 4, 3},
      {false, 0, 1, 1}, {false, 1, 1, 1}, {false, 2, 1, 1}, {false, 3, 4, 3},
  };
  for (const TrackRow& r : rows) {
    // The stable track starts with a "hide all" choice, which must be gone afterwards.
    HiddenVersionEntry e = Stored(u"1.9", 3, r.sameVersion ? u"2.1 beta" : u"2.0 beta", r.storedSet);
    const int flags = SettleHiddenEntry(e, 2, u"1.0", u"1.0", u"2.1 beta");
    SCOPED_TRACE(std::string(r.sameVersion ? "same" : "other") + " version, BetaSet " + std::to_string(r.storedSet));
    EXPECT_EQ(flags, r.flags * 8);
    EXPECT_EQ(e, (HiddenVersionEntry{u"1.0", u"foo", u"2.1 beta", u"", r.setAfter, 0}));
  }
}

TEST(SettleHiddenEntryTest, BothUpdatesSettleEachTrackByTheSameRule) {
  // With both tracks offered, no choice means shown even for the same version: the first row gives
  // 1 where the single-track tables give 4.
  const TrackRow rows[] = {
      {true, 0, 1, 1},  {false, 0, 1, 1}, {true, 1, 1, 1}, {false, 1, 1, 1},
      {true, 2, 2, 2},  {false, 2, 1, 1}, {true, 3, 4, 3}, {false, 3, 4, 3},
  };
  for (const TrackRow& s : rows) {
    // Pairing each row with each other one shows that neither track influences the other.
    for (const TrackRow& b : rows) {
      HiddenVersionEntry e =
          Stored(s.sameVersion ? u"2.0" : u"1.9", s.storedSet, b.sameVersion ? u"2.1 beta" : u"2.0 beta", b.storedSet);
      const int flags = SettleHiddenEntry(e, 3, u"1.0", u"2.0", u"2.1 beta");
      SCOPED_TRACE("StabSet " + std::to_string(s.storedSet) + (s.sameVersion ? " same" : " other") + ", BetaSet " +
                   std::to_string(b.storedSet) + (b.sameVersion ? " same" : " other"));
      // The bits of the tracks do not overlap, so adding equals combining: stable this-hidden 2
      // and beta all-hidden 4 * 8 give 34.
      EXPECT_EQ(flags, s.flags + b.flags * 8);
      EXPECT_EQ(e, (HiddenVersionEntry{u"1.0", u"foo", u"2.1 beta", u"2.0", b.setAfter, s.setAfter}));
    }
  }
}

class ProcessMatchTest : public MatchingListsTest {
 protected:
  // The ",0" after the icon path must be cut off in the results, and the mixed-case name shows
  // which lists keep the spelling and which lower it.
  ProcessMatchTest() {
    candidate_ = Candidate(u"Foo Pro", u"Foo Pro 1.0", u"1.0", 1);
    candidate_.iconPath = u"C:\\P\\foo.exe,0";
    candidate_.uninstallText = u"\"C:\\P\\unins000.exe\"";
  }
  // An offered update leaves candidate_.name in lower case for later calls, and context_.SoftList
  // grows by one item a call.
  void Process(const CatalogueEntry& entry) { ProcessMatch(entry, state_, candidate_, context_); }

  MatchingState state_;
  MatchCandidate candidate_;
  ServiceQueryContext context_;
};

TEST_F(ProcessMatchTest, BothUpdatesWithoutHideEntry) {
  Process(Entry(u"42", u"foo pro", u"1.5", u"2.0 beta 1", 1));
  // Results keep the display name "Foo Pro"; the hide list, the matched list and the candidate end
  // up with "foo pro". The stable result comes before the beta one.
  const UpdateResult stable{u"1.0", u"Foo Pro", u"1.5", u"C:\\P\\foo.exe", u"42", u"\"C:\\P\\unins000.exe\"", 1, 0, 1};
  UpdateResult beta = stable;
  beta.UpVersion = u"2.0 beta 1";
  beta.IsBeta = 1;
  EXPECT_EQ(ResultList().Snapshot(), (std::vector<UpdateResult>{stable, beta}));
  EXPECT_EQ(HideList().Snapshot(), (std::vector<HiddenVersionEntry>{{u"1.0", u"foo pro", u"2.0 beta 1", u"1.5", 1, 1}}));
  EXPECT_EQ(context_.SoftList, (std::vector<SoftListItem>{{u"42", u"1.0", u"3", u"9"}}));
  EXPECT_EQ(MatchedList().Snapshot(), (std::vector<MatchedProgram>{{u"42", u"1.0", u"3", u"foo pro", u"9"}}));
  EXPECT_EQ(candidate_.name, u"foo pro");
}

// Installed 2.0 equals the stable version, so just beta 2.1 is offered; the stable half of the new
// entry stays empty with choice 0.
TEST_F(ProcessMatchTest, NewHideEntryOfOneTrack) {
  candidate_.version = u"2.0";
  Process(Entry(u"7", u"Foo Pro", u"2.0", u"2.1"));
  EXPECT_EQ(HideList().Snapshot(), (std::vector<HiddenVersionEntry>{{u"2.0", u"foo pro", u"2.1", u"", 1, 0}}));
  EXPECT_EQ(context_.SoftList, (std::vector<SoftListItem>{{u"7", u"2.0", u"2", u"8"}}));
}

TEST_F(ProcessMatchTest, HiddenVersionIsShownAgainForAnotherStableVersion) {
  // An unrelated entry comes first, to show that the entry is picked by name and that others are
  // left as they were.
  HideList().Append({u"0.9", u"other", u"", u"1.5", 0, 3});
  // Hidden for 1.4, while 1.5 is now offered, so the choice falls back to 1. The entry is found
  // despite its upper case and keeps that spelling.
  HideList().Append({u"0.9", u"FOO PRO", u"", u"1.4", 0, HideThisVersion});
  Process(Entry(u"42", u"foo pro", u"1.5"));
  EXPECT_EQ(HideList().Snapshot(), (std::vector<HiddenVersionEntry>{{u"0.9", u"other", u"", u"1.5", 0, 3},
                                                                    {u"1.0", u"FOO PRO", u"", u"1.5", 0, 1}}));
  EXPECT_EQ(context_.SoftList, (std::vector<SoftListItem>{{u"42", u"1.0", u"1", u"1"}}));
  EXPECT_EQ(ResultList().Size(), 1u);  // offered whatever the hide list says
}

// One call with the installed version equal to the stable one (status 0) and one with it newer
// (status -1). Neither may touch the stored entry, not even its installed version "0.9".
TEST_F(ProcessMatchTest, NoUpdateLeavesResultsAndHideListAlone) {
  HideList().Append({u"0.9", u"foo pro", u"", u"1.0", 0, 3});
  Process(Entry(u"1", u"foo pro", u"1.0"));
  Process(Entry(u"2", u"foo pro", u"0.5"));
  EXPECT_TRUE(ResultList().Empty());
  EXPECT_EQ(HideList().Snapshot(), (std::vector<HiddenVersionEntry>{{u"0.9", u"foo pro", u"", u"1.0", 0, 3}}));
  EXPECT_EQ(context_.SoftList, (std::vector<SoftListItem>{{u"1", u"1.0", u"0", u"0"}, {u"2", u"1.0", u"-1", u"9"}}));
  EXPECT_EQ(MatchedList().Snapshot(), (std::vector<MatchedProgram>{{u"1", u"1.0", u"0", u"foo pro", u"0"},
                                                                   {u"2", u"1.0", u"-1", u"foo pro", u"9"}}));
  // Lower-casing the candidate belongs to the update path; the matched list above got a lowered
  // copy.
  EXPECT_EQ(candidate_.name, u"Foo Pro");
}

// On two elements 3.5.1 and 3.5.9 are both 3.5, so the newer third element brings no update.
TEST_F(ProcessMatchTest, TwoPartNameIsUpToDateOnItsFirstTwoElements) {
  state_.renameTable.Present = true;
  state_.renameTable.TwoPartNames = {u"Foo Pro"};
  candidate_.version = u"3.5.1";
  Process(Entry(u"1", u"foo pro", u"3.5.9"));
  EXPECT_EQ(context_.SoftList, (std::vector<SoftListItem>{{u"1", u"3.5.1", u"0", u"0"}}));
  EXPECT_TRUE(ResultList().Empty());
}

TEST_F(ProcessMatchTest, RenameTableAdjustsOnlyWhenPresent) {
  // The three tables spell the name differently, and each must still be found for the catalogue's
  // "foo pro".
  state_.renameTable.TwoPartNames = {u"FOO PRO"};
  state_.renameTable.VersionFixes = {{u"Foo Pro", u"1.0", u"3.5.1.2"}};
  state_.renameTable.FoldedNames = {u"foo pro"};
  Process(Entry(u"1", u"foo pro", u"3.5.9"));  // not present: 1.0 is older
  state_.renameTable.Present = true;
  Process(Entry(u"2", u"foo pro", u"3.5.9"));  // 1.0 -> 3.5.1.2 -> 3.51.2, compared on 3.51
  EXPECT_EQ(context_.SoftList,
            (std::vector<SoftListItem>{{u"1", u"1.0", u"1", u"1"}, {u"2", u"3.51.2", u"-1", u"9"}}));
  // Without folding the fixed version keeps 5 as its second element; folded it was 51, which made
  // it newer than 3.5.9.
  state_.renameTable.FoldedNames.clear();
  Process(Entry(u"3", u"foo pro", u"3.5.9"));  // 3.5.1.2 against 3.5.9 on two elements
  EXPECT_EQ(context_.SoftList.back(), (SoftListItem{u"3", u"3.5.1.2", u"0", u"0"}));
}

}  // namespace
}  // namespace vq
