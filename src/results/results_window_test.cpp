/*
 * Opens the results window on a recording host, with fake HTTP, processes and data folder, and
 * checks what it shows and what each way out leaves behind. The tests set up the shared result and
 * hide lists, open the window, act through clicks or the badge menu, and then read the lists, the
 * two XML files, the settings, the pushed requests and the sent messages. The shared lists outlive
 * a window, so several tests open a second window on the state the first one left.
 */
#include "results/results_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "base/utf.h"
#include "results/results_test_support.h"
#include "results/version_visibility.h"
#include "service/customisation.h"
#include "service/result_files.h"
#include "settings/settings_keys.h"
#include "ui/recording_ui_host.h"

namespace vq {
namespace {

using ::testing::ElementsAre;
using testing::HiddenEntry;
namespace ids = results_ids;

// The starting state has one hidden update: Player, with a stable set of 2. ResultList keeps the
// order Editor, Player, Viewer, beta Editor, while the window lists Viewer before Player, so a row
// index is not an index into ResultList.
class ResultsWindowTest : public testing::ResultsFixture {
 protected:
  ResultsWindowTest() {
    ResultList().Assign({
        Update(u"Editor", u"2.0", 0, 0, u"11"),
        Update(u"Player", u"3.1", 0, 1, u"12"),
        Update(u"Viewer", u"5.0", 0, 2, u"13"),
        Update(u"Editor", u"3.0 beta", 1, 0, u"11"),
    });
    HideList().Assign({HiddenEntry(u"editor", u"2.0", 1, u"3.0 beta", 1), HiddenEntry(u"player", u"3.1", 2),
                       HiddenEntry(u"viewer", u"5.0", 1)});
    platform_.http.SetHandler([](const HttpRequestRecord&) { return HttpResponse{true, 200, "{\"ok\":1}"}; });
    // The title that OK's message to the main window is addressed to.
    host_.windowTitles.push_back(u"Vel Quist Update Detector");
    // The flag is shared between tests, so it is reset here; a later 1 then proves that the window
    // set it.
    ui::ResultsWindowIdle() = 0;
  }

  void Open(std::int32_t preset = kNoBetaPreset) {
    window_.betaPreset = preset;
    // The window gets its size before Init, because the first layout runs while it is being
    // initialised.
    host_.SetBounds(ui::kWindow, ui::Rect::At(0, 0, 800, 560));
    host_.Init(window_);
  }
  std::vector<Text> ListNames() {
    std::vector<Text> names;
    for (std::size_t i = 0; i < window_.list().size(); ++i) names.push_back(window_.list().row(i).display);
    return names;
  }
  std::vector<int> States() {
    std::vector<int> states;
    for (const auto& r : ResultList().Snapshot()) states.push_back(r.State);
    return states;
  }
  // Pairs of stable set and beta set in the order of HideList. An entry made without a beta
  // version has 0 as its second number.
  std::vector<std::pair<int, int>> Sets() {
    std::vector<std::pair<int, int>> sets;
    for (const auto& e : HideList().Snapshot()) sets.emplace_back(e.StabSet, e.BetaSet);
    return sets;
  }
  std::vector<std::string> PushBodies() {
    std::vector<std::string> bodies;
    // Keeps only requests that push choices, so other traffic of the window would not disturb the
    // counts.
    for (const auto& r : platform_.http.requests())
      if (r.body.find("type=push") != std::string::npos) bodies.push_back(r.body);
    return bodies;
  }
  // Sets the visibility of list row `index` through its badge menu.
  void ChooseInMenu(int index, int choice) {
    // The fake host answers the menu with this choice at once. Calling ShowVisibilityMenu directly
    // leaves out the press and release, which the list's own tests cover. The index is a list row,
    // headers included.
    host_.menuChoice = static_cast<std::uint32_t>(choice);
    window_.list().ShowVisibilityMenu(index);
  }
  std::filesystem::path DataFile(const char* name) { return platform_.paths.DataFolder() / name; }

  ui::RecordingUiHost host_;
  VelquistResults window_;
};

TEST_F(ResultsWindowTest, OpeningAppliesTheHiddenVersionsAndListsByTrackAndState) {
  ResultList().Append(Update(u"Odd", u"1", 0, 0, u"14", 0));  // State 0: counted, not listed
  Open();
  EXPECT_EQ(host_.GetText(ui::kWindow), u"Manage Updates");
  EXPECT_EQ(host_.icon, 128);
  EXPECT_EQ(host_.GetText(ids::kBetaHidden), u"Hide beta versions");
  EXPECT_EQ(host_.GetText(ids::kOk), u"OK");
  EXPECT_EQ(host_.GetText(ids::kCancel), u"Cancel");
  EXPECT_FALSE(host_.IsShown(ids::kBetaHidden));
  EXPECT_FALSE(host_.IsChecked(ids::kBetaHidden));
  EXPECT_EQ(host_.minTrackSize, (ui::Size{750, 500}));
  // Within a group the shown results come first, so Viewer stands before the hidden Player. The
  // header says 4 because it counts the unlisted "Odd" as well.
  EXPECT_THAT(ListNames(), ElementsAre(u"4 Stable Updates / 1 Update hidden", u"Editor (32bit)", u"Viewer",
                                       u"Player (64bit)", u"1 Beta Update / 0 Update hidden", u"Editor (32bit)"));
  EXPECT_THAT(States(), ElementsAre(1, 2, 1, 1, 0));

  // The layout in client coordinates; the list also knows its width.
  EXPECT_EQ(host_.GetBounds(ids::kList), ui::Rect::At(10, 10, 780, 510));
  EXPECT_EQ(host_.GetBounds(ids::kBetaHidden), ui::Rect::At(10, 532, 140, 18));
  EXPECT_EQ(host_.GetBounds(ids::kOk), ui::Rect::At(610, 530, 80, 23));
  EXPECT_EQ(host_.GetBounds(ids::kCancel), ui::Rect::At(710, 530, 80, 23));
  EXPECT_EQ(window_.list().layout().badge.right, 780 - 25);
  // Only the window is resized here. The list becomes 1300 - 20 = 1280 wide, which passes the
  // limit of the wide layout, so its version column moves to 1280 / 2 - 40 = 600.
  host_.SetBounds(ui::kWindow, ui::Rect::At(0, 0, 1300, 700));  // WM_SIZE lays out again
  EXPECT_EQ(host_.GetBounds(ids::kCancel), ui::Rect::At(1210, 670, 80, 23));
  EXPECT_EQ(window_.list().layout().available.left, 1280 / 2 - 40);
}

TEST_F(ResultsWindowTest, AnEmptyResultListGivesAnEmptyList) {
  ResultList().Clear();
  Open();
  EXPECT_EQ(host_.ItemCount(ids::kList), 0);
}

TEST_F(ResultsWindowTest, BetaPresetOrStoredSettingHidesTheBetaRowsAtOpening) {
  struct Case {
    bool stored;
    std::int32_t preset;
    bool checked;
  };
  // Presets 0 and 1 win over the stored setting in both directions, while 7 falls back to it,
  // whichever way it is set.
  for (const Case c : {Case{false, 1, true}, Case{true, 0, false}, Case{true, 7, true}, Case{false, 7, false}}) {
    // Assigned anew for each case, since a case with the box checked leaves its beta set at
    // HideAllVersions.
    HideList().Assign({HiddenEntry(u"editor", u"2.0", 1, u"3.0 beta", 1)});
    c.stored ? StoreBetaHidden() : ClearBetaHidden();
    ui::RecordingUiHost host;
    VelquistResults window;
    window.betaPreset = c.preset;
    host.Init(window);
    EXPECT_EQ(host.IsChecked(ids::kBetaHidden), c.checked) << c.stored << " " << c.preset;
    EXPECT_EQ(window.list().row(window.list().betaHeader() + 1).visibility, c.checked ? HideAllVersions : ShowAllVersions);
    // A checked box copies the beta rows' state into HideList at once.
    EXPECT_EQ(HideList().Snapshot()[0].BetaSet, c.checked ? HideAllVersions : ShowAllVersions);
  }
}

TEST_F(ResultsWindowTest, OkWritesBothListsBothFilesTheCountsAndPushesOnlyTheChanged) {
  Open();
  // Row 0 is the stable header, so rows 1 to 3 are Editor, Viewer and Player.
  ChooseInMenu(2, HideAllVersions);  // Viewer
  ChooseInMenu(3, ShowAllVersions);  // Player, hidden before
  host_.Click(ids::kOk);

  EXPECT_EQ(host_.endResult, ui::kIdOk);
  EXPECT_EQ(ui::ResultsWindowIdle(), 1);
  EXPECT_THAT(States(), ElementsAre(1, 1, 3, 1));
  EXPECT_THAT(Sets(), ElementsAre(std::pair(1, 1), std::pair(1, 0), std::pair(3, 0)));
  const auto pushes = PushBodies();
  ASSERT_EQ(pushes.size(), 1u);
  // Editor did not change and is left out. The numbers sent are not the State values: hiding all
  // versions of Viewer is State 3 but goes out as 4. With the box unticked, "hbv" is 1.
  EXPECT_NE(pushes[0].find(Utf16ToUtf8(FormEncode(u"{\"cr\":[{\"12\":1},{\"13\":4}],\"hbv\":1}"))), std::string::npos)
      << pushes[0];

  // Both files hold the lists: read back, they give the same states.
  ASSERT_TRUE(std::filesystem::exists(DataFile("XMLTEST.xml")));
  ASSERT_TRUE(std::filesystem::exists(DataFile("XMLTESTAll.xml")));
  // Both lists are emptied first, so the states compared below can only come from the files.
  HideList().Clear();
  ResultList().Clear();
  LoadHiddenVersions();
  LoadUpdateResults();
  ApplyHiddenVersions();
  EXPECT_THAT(States(), ElementsAre(1, 1, 3, 1));

  // Viewer no longer counts once all its versions are hidden, and Player counts again after being
  // shown.
  EXPECT_EQ(settings::ReadNumber32(settings::kNeedUpdateCount), 2u);  // Editor and Player
  EXPECT_EQ(settings::ReadNumber32(settings::kNeedUpdateBetaCount), 1u);
  EXPECT_FALSE(IsBetaHiddenStored());
  ASSERT_EQ(host_.sentMessages.size(), 1u);
  EXPECT_EQ(host_.sentMessages[0].title, u"Vel Quist Update Detector");
  EXPECT_EQ(host_.sentMessages[0].message, 2224u);
  EXPECT_EQ(host_.sentMessages[0].wParam, 0u);
  EXPECT_EQ(host_.sentMessages[0].lParam, 2);
  EXPECT_FALSE(platform_.processes.terminatedWith);
}

// The OK's files wait for a check or hide in another process (here: the lock held through another
// handle), so that one never saves lists it loaded before the OK; this process's own check is not
// waited for.
TEST_F(ResultsWindowTest, OkSavesUnderTheDataFolderLock) {
  Open();
  ChooseInMenu(2, HideAllVersions);  // Viewer
  std::string error;
  // Taken without waiting, straight on the lock file. The OK thus sees a lock held elsewhere, not
  // one of this process's own check.
  auto other = LockFile(DataFolderLockPath(platform_.paths.DataFolder()), LockWait::No, error);
  ASSERT_TRUE(other) << error;
  // Runs on a second thread because the click blocks until the lock is free. A timeout after 200
  // milliseconds is the wanted outcome, and the result file must not exist yet.
  auto ok = std::async(std::launch::async, [this] { host_.Click(ids::kOk); });
  EXPECT_EQ(ok.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  EXPECT_FALSE(std::filesystem::exists(DataFile("XMLTEST.xml")));
  // Frees the lock, after which get() waits for the OK to finish, so the files are complete before
  // they are read.
  other.reset();
  ok.get();
  HideList().Clear();
  LoadHiddenVersions();
  EXPECT_THAT(Sets(), ElementsAre(std::pair(1, 1), std::pair(2, 0), std::pair(3, 0)));

  // Taken through LockDataFolder this time, so DataFolderLockedHere is true. The OK has to finish
  // while this lock is still held, even though it runs on another thread.
  auto own = LockDataFolder({}, {}, error);
  ASSERT_TRUE(own && DataFolderLockedHere()) << error;
  ui::RecordingUiHost host;
  VelquistResults window;
  host.Init(window);
  ok = std::async(std::launch::async, [&host] { host.Click(ids::kOk); });
  EXPECT_EQ(ok.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

TEST_F(ResultsWindowTest, OkWithNothingChangedPushesNothingButTheBetaBoxCounts) {
  Open();
  host_.Click(ids::kOk);
  EXPECT_TRUE(PushBodies().empty());
  EXPECT_EQ(settings::ReadNumber32(settings::kNeedUpdateCount), 2u);

  // Checking the box hides every beta row and is pushed even though no result changed before.
  ui::RecordingUiHost host;
  VelquistResults window;
  host.Init(window);
  // SetChecked only changes the box. The click then delivers the notification that makes the
  // window hide the beta rows.
  host.SetChecked(ids::kBetaHidden, true);
  host.Click(ids::kBetaHidden);
  EXPECT_EQ(window.list().row(5).visibility, HideAllVersions);
  host.Click(ids::kOk);
  ASSERT_EQ(PushBodies().size(), 1u);
  // Only the beta Editor changed, so id 11 is the single entry. Here "hbv" is 0, the value for a
  // ticked box.
  EXPECT_NE(PushBodies()[0].find(Utf16ToUtf8(FormEncode(u"{\"cr\":[{\"11\":32}],\"hbv\":0}"))), std::string::npos);
  EXPECT_TRUE(IsBetaHiddenStored());
  EXPECT_EQ(settings::ReadNumber32(settings::kNeedUpdateBetaCount), 0u);
}

TEST_F(ResultsWindowTest, CancelAndEscapeKeepTheListsAndFilesAndStoreOnlyTheCounts) {
  for (const int way : {0, 1, 2}) {  // Cancel button, Escape, close box
    ui::ResultsWindowIdle() = 0;
    // Removed in each round, so that the 2 read below was written by this way of closing and not
    // by an earlier one.
    settings::Remove(settings::kNeedUpdateCount);
    ui::RecordingUiHost host;
    VelquistResults window;
    host.Init(window);
    host.menuChoice = HideAllVersions;
    // Changes the Editor row before closing. The states and sets below must stay as they were at
    // opening, which shows that the choice never left the list.
    window.list().ShowVisibilityMenu(1);
    ASSERT_EQ(window.list().row(1).visibility, HideAllVersions);
    if (way == 0) host.Click(ids::kCancel);
    if (way == 1) host.Click(ui::kIdCancel);
    if (way == 2) host.Close();
    // Only the result differs between the three ways: the Cancel button gives kIdOk, and Escape
    // and the close box give kIdCancel.
    EXPECT_EQ(host.endResult, way == 0 ? ui::kIdOk : ui::kIdCancel) << way;
    EXPECT_EQ(ui::ResultsWindowIdle(), 1);
    EXPECT_THAT(States(), ElementsAre(1, 2, 1, 1));
    EXPECT_THAT(Sets(), ElementsAre(std::pair(1, 1), std::pair(2, 0), std::pair(1, 0)));
    EXPECT_EQ(settings::ReadNumber32(settings::kNeedUpdateCount), 2u);
    EXPECT_TRUE(host.sentMessages.empty());
  }
  EXPECT_TRUE(PushBodies().empty());
  EXPECT_FALSE(std::filesystem::exists(DataFile("XMLTEST.xml")));
  EXPECT_FALSE(std::filesystem::exists(DataFile("XMLTESTAll.xml")));
}

TEST_F(ResultsWindowTest, CustomiseModeExitEndsOnlyTheFirstInstanceOfThisProgram) {
  struct Case {
    std::vector<ProcessEntry> snapshot;
    bool ends;
  };
  const Case cases[] = {
      {{{100, u"Vel Quist.exe"}, {7, u"explorer.exe"}, {100, u"Vel Quist.exe"}}, true},   // the first entry is skipped
      {{{0, u"[System Process]"}, {9, u"VEL QUIST.EXE"}, {100, u"Vel Quist.exe"}}, false},  // another instance first
      {{{0, u"[System Process]"}, {9, u"Vel Quist.exe.bak"}, {100, u"vel quist.exe"}}, true},  // exact name only
      {{{0, u"[System Process]"}, {9, u"Velquist.exe"}}, false},
      {{}, false},
  };
  platform_.processes.commandLine = u"\"C:\\P\\Vel Quist.exe\" -autorun customize";
  for (const Case& c : cases) {
    platform_.processes.snapshot = c.snapshot;
    // The fake records the exit code and returns instead of ending the test, so the record has to
    // be emptied before each case.
    platform_.processes.terminatedWith.reset();
    ui::RecordingUiHost host;
    // The main window does exist here, so the empty message list below is due to the customise
    // mode and not to a missing receiver.
    host.windowTitles.push_back(u"Vel Quist Update Detector");
    VelquistResults window;
    host.Init(window);
    host.Click(ids::kOk);
    EXPECT_EQ(platform_.processes.terminatedWith, c.ends ? std::optional<std::uint32_t>(4) : std::nullopt);
    EXPECT_TRUE(host.sentMessages.empty()) << "the customise mode tells no main window";
  }
  // Cancel takes the same exit as OK, so the snapshot that ended the process in the first case
  // must end it here too.
  platform_.processes.snapshot = cases[0].snapshot;
  platform_.processes.terminatedWith.reset();
  ui::RecordingUiHost host;
  VelquistResults window;
  host.Init(window);
  host.Click(ids::kCancel);
  EXPECT_EQ(platform_.processes.terminatedWith, 4u);

  platform_.processes.commandLine = u"\"C:\\P\\Vel Quist.exe\" -autorun";
  platform_.processes.terminatedWith.reset();
  CustomiseModeExit();  // runs whenever called; only the windows ask InCustomiseMode first
  EXPECT_FALSE(InCustomiseMode());
}

}  // namespace
}  // namespace vq
