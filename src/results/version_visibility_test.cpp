/*
 * Checks how visibility moves between the hide list, the results and the rows, and how pending
 * updates are counted and announced. The fixture works on the shared lists themselves, so its
 * tests fill them, run one operation and compare snapshots. The inputs mix letter case, duplicates
 * and odd codes, because the matching rules differ from one operation to the next.
 */
#include "results/version_visibility.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "outside/setting_store.h"
#include "platform/fake/fake_platform.h"
#include "settings/settings_keys.h"
#include "support/update_record_builders.h"

namespace vq {
namespace {

using ::testing::ElementsAre;

using testing::HiddenEntry;

// Takes the version before the id, unlike the builder it calls. The id is "1" unless given, so a
// test that must tell duplicates apart passes its own.
UpdateResult Result(Text name, Text upVersion, int isBeta = 0, int state = ShowAllVersions, Text id = u"1") {
  return testing::OfferedUpdate(std::move(name), std::move(id), std::move(upVersion), isBeta, state);
}

ResultRowView Row(Text name, Text available, int beta, int visibility) {
  return {false, std::move(name), std::move(available), beta, visibility};
}
ResultRowView Header(Text text) { return {true, std::move(text), {}, 0, 0}; }

class VisibilityTest : public ::testing::Test {
 protected:
  // The lists outlive each test, so they are emptied before and after. platform_ is a member and
  // therefore already exists when this body runs, and still exists in the destructor's body.
  VisibilityTest() {
    HideList().Clear();
    ResultList().Clear();
  }
  ~VisibilityTest() override {
    HideList().Clear();
    ResultList().Clear();
  }
  static std::vector<int> States() {
    std::vector<int> states;
    for (const auto& r : ResultList().Snapshot()) states.push_back(r.State);
    return states;
  }
  // Pairs hold the stable set first, then the beta set, in hide list order.
  static std::vector<std::pair<int, int>> Sets() {
    std::vector<std::pair<int, int>> sets;
    for (const auto& e : HideList().Snapshot()) sets.emplace_back(e.StabSet, e.BetaSet);
    return sets;
  }

  FakePlatform platform_;
};

TEST_F(VisibilityTest, ApplyMatchesByNameAndExactVersionNotByTrack) {
  ResultList().Assign({
      Result(u"Editor", u"2.1"),                         // only 2.0 is hidden: keeps its state
      Result(u"EDITOR", u"2.0", 0, HideAllVersions),     // StabSet 2 by version
      Result(u"Player", u"1.0A"),                        // case of the version differs: no match
      Result(u"Player", u"1.0a"),                        // StabSet 0 normalises to 3
      Result(u"Viewer", u"3.0 beta"),                    // a stable result with the entry's beta version
      Result(u"Viewer", u"9", 1, HideThisVersion),       // 9 is the second entry's stable version
      Result(u"Other", u"1"),                            // no entry
      Result(u"Odd", u"1"),                              // StabSet 7 normalises to 3
  });
  // The last two "viewer" entries both hold version 9, with sets 1 and 3. The first of them must
  // win, so the beta result moves from 2 to 1.
  HideList().Assign({HiddenEntry(u"editor", u"2.0", HideThisVersion), HiddenEntry(u"player", u"1.0a", 0),
                     HiddenEntry(u"viewer", u"2.5", 1, u"3.0 beta", HideThisVersion), HiddenEntry(u"Viewer", u"9", 1),
                     HiddenEntry(u"viewer", u"9", 3), HiddenEntry(u"odd", u"1", 7)});
  ApplyHiddenVersions();
  // The third result, "1.0A", keeps its 1 because this operation compares versions exactly; the
  // fourth, "1.0a", gets 3 from the stored 0.
  EXPECT_THAT(States(), ElementsAre(ShowAllVersions, HideThisVersion, ShowAllVersions, HideAllVersions,
                                    HideThisVersion, ShowAllVersions, ShowAllVersions, HideAllVersions));
}

TEST_F(VisibilityTest, CollectCopiesRowsIntoEveryEntryOfTheName) {
  // The third entry holds the row's version as its beta version, and the last has a matching
  // version under another name.
  HideList().Assign({HiddenEntry(u"Editor", u"2.0A", 1, u"3.0 beta", 1), HiddenEntry(u"editor", u"2.0a", 1),
                     HiddenEntry(u"editor", u"9", 1, u"2.0A", 1), HiddenEntry(u"other", u"2.0a", 1)});
  // The first row, with visibility 3, reaches three entries: the stable sets of the first two and
  // the beta set of the third. The second row changes only the first entry's beta set, to 2.
  const ResultRowList rows({Header(u"stable"), Row(u"EDITOR", u"2.0a", 0, HideAllVersions),
                            Row(u"editor", u"3.0 BETA", 1, HideThisVersion), Header(u"beta")});
  CollectRowVisibility(rows);
  // Stable version first, else beta; all entries of the name; versions without regard to case.
  EXPECT_THAT(Sets(), ElementsAre(std::pair(3, 2), std::pair(3, 0), std::pair(1, 3), std::pair(1, 0)));
}

TEST_F(VisibilityTest, CommitSetsTheFirstResultOfNameAndTrackAndReportsTheChanged) {
  // The first and third results agree in name and track, differing only in id and letter case, so
  // only the first may be changed.
  ResultList().Assign({Result(u"Editor", u"2.0", 0, ShowAllVersions, u"7"),
                       Result(u"Editor", u"3.0 beta", 1, ShowAllVersions, u"7"),
                       Result(u"editor", u"2.0", 0, ShowAllVersions, u"8"), Result(u"Player", u"1", 0, HideThisVersion)});
  // The Player row already agrees with its result and the Ghost row has none, so neither may be
  // reported.
  const ResultRowList rows({Header(u"stable"), Row(u"EDITOR", u"2.0", 0, HideAllVersions),
                            Row(u"Player", u"1", 0, HideThisVersion), Row(u"Ghost", u"1", 0, HideAllVersions),
                            Header(u"beta"), Row(u"Editor", u"3.0 beta", 1, HideThisVersion)});
  // The vector starts with one element to show that changes are appended and earlier content is
  // kept.
  std::vector<UpdateResult> changed{Result(u"Earlier", u"1")};
  EXPECT_TRUE(CommitRowVisibility(rows, changed));
  EXPECT_THAT(States(), ElementsAre(HideAllVersions, HideThisVersion, ShowAllVersions, HideThisVersion));
  // One earlier element plus the two changed results, the stable Editor and the beta Editor.
  ASSERT_EQ(changed.size(), 3u);
  EXPECT_EQ(changed[1].ID, u"7");
  EXPECT_EQ(changed[1].State, HideAllVersions);
  EXPECT_EQ(changed[2].IsBeta, 1);

  changed.clear();
  // The result with id 8 still differs from the row, yet the search stops at id 7, which already
  // agrees, so nothing is changed.
  EXPECT_FALSE(CommitRowVisibility(rows, changed)) << "nothing differs the second time";
  EXPECT_TRUE(changed.empty());
}

TEST_F(VisibilityTest, RowsAreListedAsTheResultsWindowFillsItsList) {
  // The input order is scrambled against the states: A has 3, C has 1 and E has 2. D has State 0
  // and must not appear.
  const auto list = ResultRowList::FromResults({Result(u"A", u"1", 0, HideAllVersions), Result(u"B", u"2 beta", 1),
                                                Result(u"C", u"3", 0, ShowAllVersions), Result(u"D", u"4", 0, 0),
                                                Result(u"E", u"5", 0, HideThisVersion)});
  std::vector<Text> names;
  for (const auto& row : list.rows()) names.push_back(row.name);
  // Stable rows come out by state as C, E, A, and B follows below its own header.
  EXPECT_THAT(names, ElementsAre(u"stable", u"C", u"E", u"A", u"beta", u"B"));
  EXPECT_TRUE(list.RowAt(0).header);
  EXPECT_FALSE(list.RowAt(1).header);
  EXPECT_EQ(list.RowAt(5).beta, 1);
  // With only a beta result there is no stable header, so the list opens directly with the beta
  // one.
  EXPECT_TRUE(ResultRowList::FromResults({Result(u"A", u"1", 1)}).RowAt(0).header);
  EXPECT_EQ(ResultRowList::FromResults({}).RowCount(), 0u);
}

TEST(PendingCountsTest, EveryPairOfTheSameNameCounts) {
  // Nobody has no entry in the hide list, so it adds to neither count.
  const std::vector<UpdateResult> results = {
      Result(u"Editor", u"2.0"),      Result(u"Editor", u"3.0 beta", 1), Result(u"Player", u"3.0 Beta", 1),
      Result(u"Viewer", u"1.5"),      Result(u"Nobody", u"1.0"),         Result(u"Hidden", u"4.0"),
  };
  const std::vector<HiddenVersionEntry> entries = {
      HiddenEntry(u"EDITOR", u"2.0", 1, u"3.0 beta", 1),
      HiddenEntry(u"editor", u"1.0", 1, u"", 2),         // a second entry of the name counts again
      HiddenEntry(u"player", u"", 1, u"3.0 Beta", 2),    // "Beta" with a capital counts as stable
      HiddenEntry(u"viewer", u"1.5", 2),                 // hidden: not counted
      HiddenEntry(u"hidden", u"4.0", 3, u"", 3),         // both sets 3: neither count
      HiddenEntry(u"lonely", u"1", 1, u"1", 1),          // no result
  };
  // The first Editor entry adds one stable and one beta. The second adds another stable, though
  // its own version is 1.0, and no beta because its beta set is 2. Player adds the third stable.
  const PendingCounts counts = CountPendingUpdates(entries, results);
  EXPECT_EQ(counts.stable, 3);  // Editor 2.0 for each of its two entries, Player 3.0 Beta
  EXPECT_EQ(counts.beta, 1);
}

TEST_F(VisibilityTest, StorePendingCountsWritesBothCountsThenTellsTheIntegrator) {
  ResultList().Assign({Result(u"Editor", u"2.0"), Result(u"Editor", u"3.0 beta", 1)});
  int refreshed = 0;
  // The entries are passed in directly while HideList stays empty, which shows that the counts
  // come from the argument.
  StorePendingCounts({HiddenEntry(u"editor", u"2.0", 1, u"3.0 beta", 1)}, [&] { ++refreshed; });
  EXPECT_EQ(settings::ReadNumber32(settings::kNeedUpdateCount), 1u);
  EXPECT_EQ(settings::ReadNumber32(settings::kNeedUpdateBetaCount), 1u);
  EXPECT_EQ(refreshed, 1);
  const auto messages = platform_.windows.messages();
  ASSERT_EQ(messages.size(), 1u);
  // The notice must be sent, not posted, so the call waits for the receiver.
  EXPECT_FALSE(messages[0].posted);
  EXPECT_EQ(messages[0].window, u"Corvantix 6-Integrator");
  // 2024 and 2034 are 0x7E8 and 0x7F2 written out, so a change to the constants in the header
  // fails here.
  EXPECT_EQ(messages[0].message, 2024u);
  EXPECT_EQ(messages[0].wParam, 2034u);
  EXPECT_EQ(messages[0].lParam, 0);

  // Without a store nothing is written and the window is not asked to refresh; the suite is
  // still told.
  platform_.windows.AddWindow(kIntegratorWindowClass);
  // Only a clock and the same fake windows are supplied, so the message log carries on from the
  // first call.
  ScopedPlatform noStore(Platform{.clock = &platform_.clock, .windows = &platform_.windows});
  StorePendingCounts({}, [&] { ++refreshed; });
  // The refresh count stays at 1 from the first call, while the message count rises from 1 to 2.
  EXPECT_EQ(refreshed, 1);
  EXPECT_EQ(platform_.windows.messages().size(), 2u);
}

}  // namespace
}  // namespace vq
