/*
 * Drives the main window through a recording host and checks what it shows, stores and opens. Most
 * tests open the window, click or send a message, and then fire timers by hand, so nothing depends
 * on real time. A check passes through three stages: the start timer starts the worker, the
 * worker's events are queued until the posted work runs, and the end timer finishes the check once
 * the worker has stopped. Settings, the percent and the two program lists are shared state that a
 * test fills before the step that reads them.
 */
#include "shell/velquist_dlg.h"

#include "shell/velquist_dlg_fixture.h"

namespace vq {
namespace {

using namespace main_window;
using namespace vq::dlg_test;
using ui::RecordingUiHost;
using ui::Rect;

TEST(MainWindowLayout, PlacesEveryControlFromTheWindowRectangle) {
  // 422 x 202 with a 3-pixel frame and a 26-pixel caption and frame above the client area.
  const Rect window{-3, -26, 419, 176};
  // The last two arguments are the widths of the summary link and the settings link. Positions are
  // computed from the right edge, 419, and not from the width of 422, because the rectangle is
  // relative to the client area.
  const auto rows = Layout(window, Rect::At(0, 0, 10, 10), 101, 51);
  struct Expected {
    ui::ControlId id;
    Rect bounds;
    bool shown;
  } expected[] = {
      {kBanner, Rect::At(0, 0, 416, 48), true},
      {kInfoLine, Rect::At(17, 74, 382, 16), false},
      {kSummaryLink, Rect::At(159, 74, 101, 16), false},  // (419 - 101) / 2
      {kStartButton, Rect::At(154, 100, 110, 28), false},  // 419 / 2 - 55, rounded toward zero
      {kProgressBar, Rect::At(17, 94, 382, 13), true},
      {kPauseButton, Rect::At(154, 125, 110, 28), true},
      {kAutoCheckBox, Rect::At(13, 144, 238, 16), false},  // 419 * 6 / 10 - 13
      {kSettingsLink, Rect::At(352, 144, 51, 16), false},  // 419 - 51 - 16
  };
  // Stops the test on a mismatch, since the loop below uses one index for both arrays.
  ASSERT_EQ(rows.size(), std::size(expected));
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].id, expected[i].id);
    EXPECT_EQ(rows[i].bounds, expected[i].bounds) << rows[i].id;
    EXPECT_EQ(rows[i].shown, expected[i].shown) << rows[i].id;
  }
  // Row 2 is the summary link, as the loop has just confirmed. (419 - 102) / 2 is 158.5, which
  // must become 158.
  EXPECT_EQ(Layout(window, Rect::At(0, 0, 1, 1), 102, 0)[2].bounds.left, 158) << "odd widths round toward zero";
}

TEST_F(MainWindow, OpeningResizesLaysOutAndPlacesTheLinksByTheirTexts) {
  Open();
  EXPECT_EQ(host.GetBounds(ui::kWindow), Rect::At(300, 200, 422, 202)) << "resized without moving";
  EXPECT_EQ(host.GetBounds(kProgressBar), Rect::At(17, 94, 382, 13));
  const Text settings = T(u"4001065");
  EXPECT_EQ(host.GetText(kSettingsLink), Link(settings));
  // The recording host measures 6 pixels for each character, and the width counts the bare text
  // without its link tags. A text of 10 characters would be 60 wide and start at 419 - 60 - 16 =
  // 343.
  EXPECT_EQ(host.GetBounds(kSettingsLink), Rect::At(419 - 6 * static_cast<int>(settings.size()) - 16, 144,
                                                    6 * static_cast<int>(settings.size()), 16));
  const Text summary = T(u"4001030");
  EXPECT_EQ(host.GetText(kSummaryLink), Link(summary));
  EXPECT_EQ(host.GetBounds(kSummaryLink).left, (419 - 6 * static_cast<int>(summary.size())) / 2);
  EXPECT_EQ(host.GetText(ui::kWindow), T(u"4000006"));
  EXPECT_EQ(host.GetText(kPauseButton), T(u"4001002"));
  EXPECT_EQ(host.GetText(kAutoCheckBox), T(u"1002019"));
  EXPECT_FALSE(host.IsShown(kAutoCheckBox));
  EXPECT_EQ(host.focus(), kPauseButton);
  EXPECT_EQ(host.icon, 128);
  EXPECT_EQ(host.background, ui::kWhite);
  EXPECT_EQ(host.control(kSettingsLink).textColor, 0xCF3B09u);
  EXPECT_EQ(host.TimerPeriod(kSelfUpdateTimer), 60000);
  EXPECT_EQ(ui::IsSeparate(), 1);
}

// The flags follow the order of Shown(). While busy, the second argument makes no difference; when
// idle, it decides whether the summary link or the info line is visible, never both.
TEST_F(MainWindow, ShowViewRows) {
  Open();
  struct Case {
    bool busy, hasResults;
    std::vector<bool> shown;
    bool settingsEnabled;
  } cases[] = {
      {true, true, {true, true, true, false, false, false}, false},
      {true, false, {true, true, true, false, false, false}, false},
      {false, true, {false, false, false, true, true, true}, true},
      {false, false, {false, false, true, false, true, true}, false},
  };
  for (const auto& c : cases) {
    // Each case begins with the link disabled, so the enabled state in the third row can only come
    // from ShowView.
    host.SetLinkEnabled(kSettingsLink, false);
    dlg->ShowView(c.busy, c.hasResults);
    EXPECT_EQ(Shown(), c.shown) << c.busy << c.hasResults;
    // The settings link is hidden while busy, so its enabled state is not part of what those rows
    // promise.
    if (!c.busy) {
      EXPECT_EQ(host.IsLinkEnabled(kSettingsLink), c.settingsEnabled) << c.hasResults;
    }
  }
}

// The stored IsFirst is 0 and the counts are 3 and 1, so the first start follows from the zero
// time alone. The old counts then bring up neither the summary link nor the result files.
TEST_F(MainWindow, FirstStartShowsTheWelcomeAndTheFirstStartLabel) {
  StoreLastCheck(3, 1, 0);  // a stored time of 0 counts as a first start
  Open();
  EXPECT_TRUE(dlg->Stored().IsFirst);
  EXPECT_EQ(host.GetText(kInfoLine), T(u"4001159"));
  EXPECT_EQ(host.GetText(kStartButton), T(u"4001005"));
  EXPECT_EQ(Shown(), (std::vector<bool>{false, false, true, false, true, true}));
  EXPECT_FALSE(host.IsLinkEnabled(kSettingsLink));
  EXPECT_EQ(loads, 0);
  EXPECT_TRUE(host.visible);
  EXPECT_TRUE(host.foreground);
  EXPECT_EQ(dlg->Interactive(), 1);
}

// Results are fresh when something was found, stable or beta, and the check is at most 43200
// seconds old. Both conditions are needed: the third row is only 100 seconds old but has nothing
// to show, while the fourth is fresh through its beta count alone.
TEST_F(MainWindow, OpeningByTheAgeAndCountsOfTheLastCheck) {
  struct Case {
    std::uint32_t stable, beta;
    std::int64_t age;
    bool fresh;
    const char16_t* info;
  } cases[] = {
      {2, 0, 43200, true, u"4001159"},   // exactly 12 hours: still fresh
      {2, 0, 43201, false, u"4001161"},  // stale
      {0, 0, 100, false, u"4001030"},    // nothing found last time
      {0, 3, 100, true, u"4001159"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.age);
    // The stored check is read while a window opens, so each row needs a host and a window of its
    // own.
    RecordingUiHost fresh;
    fresh.SetBounds(ui::kWindow, Rect::At(0, 0, 400, 300));
    StoreLastCheck(c.stable, c.beta, kNow - c.age);
    HideList().Assign({Hidden(u"GIMP", 0, 1)});
    loads = 0;
    MainWindowServices services;
    services.now = [] { return kNow; };
    services.loadResults = [this] { ++loads; };
    CVelquistDlg window(check, u"Vel Quist.exe", services);
    fresh.Init(window);
    EXPECT_EQ(fresh.GetText(kInfoLine), T(c.info));
    EXPECT_EQ(fresh.GetText(kStartButton), T(u"4001006"));
    // The link gets its text from the stored counts even in the rows where it stays hidden.
    EXPECT_EQ(fresh.GetText(kSummaryLink), Link(BuildSummaryText(c.stable, c.beta)));
    EXPECT_EQ(fresh.IsShown(kSummaryLink), c.fresh);
    EXPECT_EQ(fresh.IsLinkEnabled(kSettingsLink), c.fresh);
    EXPECT_EQ(loads, c.fresh ? 1 : 0) << "the result files are read only for fresh results";
    EXPECT_FALSE(fresh.HasTimer(kStartTimer)) << "an interactive start never checks by itself";
    fresh.Destroy();
  }
}

// Covers both outcomes of an unattended start, then follows the second window through two checks,
// because the first check that finds updates changes how the next one reports.
TEST_F(MainWindow, BackgroundStartChecksOnlyWhenDueElseEnds) {
  StoreLastCheck(2, 0, kNow - 100);
  Open(u"\"C:\\Velquist\\Vel Quist.exe\" -autorun");
  EXPECT_EQ(host.endResult, ui::kIdCancel) << "fresh: the program ends at once";
  EXPECT_FALSE(host.visible);
  EXPECT_TRUE(host.trayIcons.empty());
  // This window never started a check, so the counter of the shared fake is still 0 for the second
  // window.
  host.Destroy();

  RecordingUiHost hidden;
  hidden.SetBounds(ui::kWindow, Rect::At(0, 0, 400, 300));
  // One second past the 12-hour limit, the smallest age that makes a background start check.
  StoreLastCheck(2, 0, kNow - 43201);
  MainWindowServices services;
  services.now = [] { return kNow; };
  CVelquistDlg background(check, u"Vel Quist.exe -autorun", services);
  hidden.Init(background);
  EXPECT_FALSE(hidden.endResult);
  EXPECT_FALSE(hidden.visible);
  EXPECT_EQ(background.Interactive(), 0);
  // Nobody clicked: opening armed the timer itself, which an interactive start does not do.
  EXPECT_TRUE(hidden.HasTimer(kStartTimer));
  hidden.FireTimer(kStartTimer);
  EXPECT_EQ(check.starts, 1);
  EXPECT_EQ(hidden.GetText(kInfoLine), T(u"4001161")) << "not interactive: the info line keeps its text";
  check.events->OnFinished(Outcome(u"2", u"1", u"http://127.0.0.1:8660/results/a/"));
  check.running = false;
  hidden.RunPosted();
  hidden.FireTimer(kEndTimer);
  ASSERT_EQ(hidden.balloons.size(), 1u);
  EXPECT_EQ(hidden.balloons[0].title, T(u"4000006"));
  EXPECT_EQ(hidden.balloons[0].text, BuildSummaryText(2, 1));
  EXPECT_TRUE(hidden.openedAddresses.empty()) << "the balloon instead of the browser";
  // Reporting by balloon makes the window interactive. That is why the same outcome opens the
  // browser the second time.
  EXPECT_EQ(background.Interactive(), 1);

  // The next check with updates in the same run opens the results page.
  hidden.Click(kStartButton);
  hidden.FireTimer(kStartTimer);
  check.events->OnFinished(Outcome(u"2", u"1", u"http://127.0.0.1:8660/results/a/"));
  check.running = false;
  hidden.RunPosted();
  hidden.FireTimer(kEndTimer);
  EXPECT_EQ(hidden.openedAddresses, std::vector<Text>{u"http://127.0.0.1:8660/results/a/"});
  // Ends the host's use of the window while it still exists; locals are destroyed in reverse
  // order, so the window would go before the host.
  hidden.Destroy();
}

TEST_F(MainWindow, StartCheckArmsTheTimersAndTimerOneStartsTheWorker) {
  Open();
  host.Click(kStartButton);
  EXPECT_EQ(Shown(), (std::vector<bool>{true, true, true, false, false, false}));
  EXPECT_EQ(host.GetText(kStartButton), T(u"4001006"));
  EXPECT_EQ(host.TimerPeriod(kStartTimer), 1);
  EXPECT_EQ(host.TimerPeriod(kEndTimer), 1000);
  EXPECT_EQ(host.TimerPeriod(kAdvanceTimer), 2000);
  EXPECT_EQ(host.control(kProgressBar).progressHigh, 100);
  EXPECT_EQ(dlg->TrayItemText(), T(u"4001002"));
  // The click has changed the view and armed three timers, but the worker starts only when the
  // first of them fires.
  EXPECT_EQ(check.starts, 0);

  host.FireTimer(kStartTimer);
  // The start timer must remove itself, or it would ask for another start at every tick.
  EXPECT_FALSE(host.HasTimer(kStartTimer));
  EXPECT_EQ(check.starts, 1);
  EXPECT_TRUE(dlg->CheckRunning());
  EXPECT_EQ(host.trayIcons.count(kTrayIconId), 1u);
  EXPECT_EQ(host.trayIcons[kTrayIconId].callbackMessage, 513u);
  EXPECT_EQ(host.GetText(kInfoLine), T(u"4001011"));

  // The fake also counts starts it refuses, so a count of 1 below means that the running check was
  // noticed before the fake was asked.
  dlg->StartCheck();  // a second request while one runs starts nothing
  host.FireTimer(kStartTimer);
  EXPECT_EQ(check.starts, 1);

  host.FireTimer(kEndTimer);
  EXPECT_TRUE(host.HasTimer(kEndTimer)) << "timer 2 keeps looking while the worker runs";
}

// The info line shows the text the event carries (the engine picks it from the percent).
TEST_F(MainWindow, ProgressShowsTheEventsInfoText) {
  Open();
  host.Click(kStartButton);
  host.FireTimer(kStartTimer);
  struct Case {
    int percent;
    const char16_t* info;  // null: the text stays
  } cases[] = {{30, u"4001011"}, {31, nullptr}, {50, u"4001012"}, {76, nullptr}, {85, u"4001013"}, {99, u"4001013"}};
  for (const auto& c : cases) {
    // A marker that no event carries, so an event without a text can be seen to leave the line
    // untouched.
    host.SetText(kInfoLine, u"before");
    const int before = host.GetProgress(kProgressBar);
    // Plays the worker's call. The new percent may reach the bar only through the posted work that
    // runs two lines further down.
    check.events->OnProgress(c.percent, c.info);
    EXPECT_EQ(host.GetProgress(kProgressBar), before) << "the window changes only on its own thread";
    host.RunPosted();
    EXPECT_EQ(host.GetText(kInfoLine), c.info ? T(c.info) : Text(u"before")) << c.percent;
    EXPECT_EQ(host.GetProgress(kProgressBar), c.percent);
    // Only 99 stops the window's own advance; at any lower percent the timer keeps filling the
    // gaps between events.
    EXPECT_EQ(host.HasTimer(kAdvanceTimer), c.percent != 99) << c.percent;
  }
}

TEST_F(MainWindow, TimerThreeAdvancesTheBarUntil99) {
  Open();
  host.Click(kStartButton);
  // The start timer is never fired here, so no worker event can move the bar and every step comes
  // from the advance timer.
  Progress().set_percent(97);
  host.FireTimer(kAdvanceTimer);
  EXPECT_EQ(host.GetProgress(kProgressBar), 98);
  host.FireTimer(kAdvanceTimer);
  EXPECT_EQ(Progress().percent(), 99);
  // Reaching 99 does not yet remove the timer. The next tick finds the bar at its limit, removes
  // the timer and leaves the percent alone, so the sequence is 97, 98, 99, 99.
  EXPECT_TRUE(host.HasTimer(kAdvanceTimer));
  host.FireTimer(kAdvanceTimer);
  EXPECT_FALSE(host.HasTimer(kAdvanceTimer));
  EXPECT_EQ(Progress().percent(), 99);
}

// The button label, the tray item and the advance timer must change together. With the timer left
// running, the bar would creep on during a pause.
TEST_F(MainWindow, PauseAndResume) {
  Open();
  host.Click(kStartButton);
  host.FireTimer(kStartTimer);
  host.Click(kPauseButton);
  EXPECT_EQ(check.pauses, 1);
  EXPECT_EQ(dlg->PauseState(), CVelquistDlg::PauseStates::Paused);
  EXPECT_EQ(host.GetText(kPauseButton), T(u"4001003"));
  EXPECT_EQ(dlg->TrayItemText(), T(u"4001003"));
  EXPECT_FALSE(host.HasTimer(kAdvanceTimer));
  host.Click(kPauseButton);
  EXPECT_EQ(check.resumes, 1);
  EXPECT_EQ(host.GetText(kPauseButton), T(u"4001002"));
  EXPECT_EQ(dlg->TrayItemText(), T(u"4001002"));
  EXPECT_EQ(host.TimerPeriod(kAdvanceTimer), 2000);
}

// A pause pressed between the click and the start timer has no running worker to act on. The
// window has to remember it and pass it on once the check has started.
TEST_F(MainWindow, APausePressedBeforeTheWorkerStartedHolds) {
  Open();
  host.Click(kStartButton);
  host.Click(kPauseButton);  // before timer 1 has run
  host.FireTimer(kStartTimer);
  EXPECT_EQ(check.starts, 1);
  // One call comes from the click and one from the start timer after the check began.
  EXPECT_EQ(check.pauses, 2) << "paused again once the check runs";
  EXPECT_EQ(host.GetText(kPauseButton), T(u"4001003"));

  // The check passed its last safe point before the pause: it ends, and the next one runs.
  check.events->OnFinished(Outcome(u"0", u"0", u""));
  check.running = false;
  host.RunPosted();
  host.FireTimer(kEndTimer);
  // A pause belongs to one check. If the state outlived it, the next check would be paused as soon
  // as it started, and the count below would be 3 instead of 2.
  EXPECT_EQ(dlg->PauseState(), CVelquistDlg::PauseStates::Running);
  EXPECT_EQ(host.GetText(kPauseButton), T(u"4001002"));
  host.Click(kStartButton);
  host.FireTimer(kStartTimer);
  EXPECT_EQ(check.pauses, 2);
}

TEST_F(MainWindow, EndOfACheckWithUpdatesOpensTheResultsPage) {
  Open();
  RunCheck(Outcome(u"2", u"0", u"http://127.0.0.1:8660/results/abc/"));
  EXPECT_FALSE(host.HasTimer(kEndTimer));
  EXPECT_FALSE(dlg->CheckRunning());
  // With no beta versions the text takes a single count; the case of 5 and 3 below uses another
  // text with two.
  const Text summary = T(u"4001023", u"2");
  // Both sides of the next comparison come from the same catalog lookup, so this makes sure that
  // the count really was inserted.
  EXPECT_NE(summary.find(u'2'), Text::npos);
  EXPECT_EQ(host.GetText(kSummaryLink), Link(summary));
  EXPECT_EQ(Shown(), (std::vector<bool>{false, false, false, true, true, true}));
  EXPECT_TRUE(host.IsLinkEnabled(kSummaryLink));
  EXPECT_TRUE(host.IsLinkEnabled(kSettingsLink));
  EXPECT_EQ(host.openedAddresses, std::vector<Text>{u"http://127.0.0.1:8660/results/abc/"});
  EXPECT_EQ(pollerStarts, 1);
  EXPECT_EQ(dlg->TrayTip(), summary);
  EXPECT_EQ(host.trayIcons[kTrayIconId].tip, summary);
  EXPECT_EQ(dlg->TrayItemText(), T(u"4001021"));
  // The helper reported 99, so 0 shows that the end of the check put the percent back. The results
  // window opens at once only from there.
  EXPECT_EQ(Progress().percent(), 0);
  EXPECT_TRUE(host.balloons.empty());

  // 5 and 3: both counts inserted; the summary link opens the page again.
  RunCheck(Outcome(u"5", u"3", u"http://127.0.0.1:8660/results/abc/"));
  EXPECT_EQ(host.GetText(kSummaryLink), Link(T(u"4001029", u"5", u"3")));
  host.Click(kSummaryLink);
  // One opening for each of the two checks and one for the click.
  EXPECT_EQ(host.openedAddresses.size(), 3u);
}

TEST_F(MainWindow, EndOfACheckWithUpdatesButNoAddressLeavesTheLinkDisabled) {
  // 50000 seconds is past the 12-hour limit, so the window opens without fresh results. The fake
  // check writes no settings, which leaves the old address in place for the fallback.
  StoreLastCheck(1, 0, kNow - 50000, u"http://127.0.0.1:8660/results/old/");
  Open();
  RunCheck(Outcome(u"1", u"0", u""));
  // The link depends on the address of this check alone. The stored one belongs to an older result
  // and is used only when the page is asked for explicitly.
  EXPECT_FALSE(host.IsLinkEnabled(kSummaryLink));
  EXPECT_TRUE(host.openedAddresses.empty());
  dlg->OpenResultsPage();  // the tray's way: falls back to the stored address
  EXPECT_EQ(host.openedAddresses, std::vector<Text>{u"http://127.0.0.1:8660/results/old/"});
}

TEST_F(MainWindow, AddressesOtherThanWebAddressesAreNeverOpened) {
  Open();
  // A count of 1 would normally open the page, so the empty list shows that the address was
  // refused and not that there was nothing to report.
  RunCheck(Outcome(u"1", u"0", u"file:///C:/Windows/System32/calc.exe"));
  EXPECT_TRUE(host.openedAddresses.empty());
}

TEST_F(MainWindow, EndOfACheckWithoutUpdates) {
  Open();
  // An address is supplied on purpose: with both counts at 0 it must not be opened.
  RunCheck(Outcome(u"0", u"0", u"http://127.0.0.1:8660/results/abc/"));
  EXPECT_EQ(host.GetText(kInfoLine), T(u"4001030"));
  EXPECT_EQ(dlg->TrayTip(), T(u"4001030"));
  EXPECT_EQ(Shown(), (std::vector<bool>{false, false, true, false, true, true}));
  EXPECT_FALSE(host.IsLinkEnabled(kSettingsLink));
  EXPECT_TRUE(host.openedAddresses.empty());
  EXPECT_EQ(dlg->Interactive(), 1);
  EXPECT_EQ(Progress().percent(), 99) << "only a check with updates puts the percent back";
}

TEST_F(MainWindow, ACheckThatFailedAtTheServiceSaysSo) {
  Open();
  auto failed = Outcome(u"0", u"0", u"");
  // The counts are 0 as in a check that found nothing, so the problem entry alone has to select
  // the other text. Otherwise a failure would read as if everything were up to date.
  failed.problems.push_back({CheckProblemKind::ServiceUnreachable, "catalogue announcement"});
  RunCheck(failed);
  EXPECT_EQ(dlg->InfoTextId(), u"4001170");
  EXPECT_EQ(host.GetText(kInfoLine), T(u"4001170"));
  EXPECT_NE(host.GetText(kInfoLine), T(u"4001030"));
  EXPECT_EQ(Shown(), (std::vector<bool>{false, false, true, false, true, true}));
}

// A check whose outcome could not be saved says so in place of its summary (its results page
// still opens); one whose data folder could not be locked did not run, and says that.
TEST_F(MainWindow, ACheckNotSavedOrNotRunSaysSo) {
  Open();
  auto unsaved = Outcome(u"2", u"0", u"http://127.0.0.1:8660/results/abc/");
  // The problem is recognized as one of saving the outcome. It outranks the 2 updates found: the
  // info line replaces the summary link, though the page is opened all the same.
  unsaved.problems.push_back({CheckProblemKind::FileNotWritten, kStoredOutcomeProblem, 0, "NeedUpdateTime"});
  RunCheck(unsaved);
  EXPECT_EQ(dlg->InfoTextId(), u"4001178");
  EXPECT_EQ(host.GetText(kInfoLine), T(u"4001178"));
  EXPECT_EQ(dlg->TrayTip(), T(u"4001178"));
  EXPECT_EQ(host.trayIcons[kTrayIconId].tip, T(u"4001178"));
  EXPECT_EQ(Shown(), (std::vector<bool>{false, false, true, false, true, true}));
  EXPECT_EQ(host.openedAddresses, std::vector<Text>{u"http://127.0.0.1:8660/results/abc/"});

  auto notRun = Outcome(u"0", u"0", u"");
  // A lock failure is reported through its own field and not as a problem entry, and it must win
  // over the plain text for zero counts.
  notRun.lockFailure = "Velquist.lock: Is a directory";
  RunCheck(notRun);
  EXPECT_EQ(dlg->InfoTextId(), u"4001179");
  EXPECT_EQ(host.GetText(kInfoLine), T(u"4001179"));
  EXPECT_EQ(dlg->TrayTip(), T(u"4001179"));
  EXPECT_EQ(Shown(), (std::vector<bool>{false, false, true, false, true, true}));
  EXPECT_EQ(dlg->TrayItemText(), T(u"4001021"));
}

struct RecountCase {
  int mode;
  int stable, beta;
};

// Modes 0 and 1 count entries of the hide list, without and with beta versions. Mode 2 goes
// through the results instead and looks up each program's entry for the offered kind of version.
TEST_F(MainWindow, RecountShownUpdatesModes) {
  Open();
  // (name, StabSet, BetaSet); results: stable and beta offers.
  HideList().Assign({
      Hidden(u"GIMP", ShowAllVersions, ShowAllVersions),
      Hidden(u"7-Zip", ShowAllVersions, 0),
      Hidden(u"PuTTY", HideAllVersions, ShowAllVersions),
      Hidden(u"VLC", HideThisVersion, ShowAllVersions),
  });
  // The names "gimp" and "GIMP" must find the same entry, so names are compared without regard to
  // case, unlike the word "beta" in a version.
  ResultList().Assign({
      UpdateResult{u"2.10.36", u"gimp", u"2.10.38"},
      UpdateResult{u"2.10.36", u"GIMP", u"3.0.0 beta"},
      UpdateResult{u"23.1", u"7-Zip", u"24.08"},
      UpdateResult{u"0.80", u"PuTTY", u"0.81"},
      UpdateResult{u"0.80", u"PuTTY", u"0.82 beta"},
      UpdateResult{u"3.0.20", u"VLC", u"3.0.21"},
      UpdateResult{u"3.0.20", u"VLC", u"4.0 Beta"},  // "beta" is looked for case-sensitively
  });
  // PuTTY shows how the modes differ. Mode 1 skips the whole entry because its stable versions are
  // all hidden, while mode 2 judges each offer and still counts 0.82 beta.
  const RecountCase cases[] = {
      {0, 2, 0},  // GIMP and 7-Zip shown stable
      {1, 2, 2},  // PuTTY (all stable hidden) skipped; beta: GIMP, VLC
      {2, 2, 2},  // gimp/GIMP stable, GIMP beta, 7-Zip; PuTTY beta; VLC "4.0 Beta" counts as stable: hidden
  };
  for (const auto& c : cases) {
    dlg->RecountShownUpdates(c.mode);
    const Text summary = BuildSummaryText(c.stable, c.beta);
    EXPECT_EQ(host.GetText(kInfoLine), summary) << c.mode;
    EXPECT_EQ(host.GetText(kSummaryLink), Link(summary)) << c.mode;
    EXPECT_EQ(dlg->TrayTip(), summary);
    EXPECT_TRUE(host.IsLinkEnabled(kSummaryLink));
    EXPECT_EQ(Shown(), (std::vector<bool>{false, false, false, true, true, true}));
  }
  // Both kinds are hidden now, so no offer counts and the view falls back to the one without
  // results. The mode travels as the last argument of the message.
  HideList().Assign({Hidden(u"GIMP", HideAllVersions, HideAllVersions)});
  host.Send(ui::kRecountShownUpdatesMessage, 0, 2);
  EXPECT_EQ(host.GetText(kInfoLine), T(u"4001030"));
  EXPECT_FALSE(host.IsLinkEnabled(kSummaryLink));
  EXPECT_EQ(Shown(), (std::vector<bool>{false, false, true, false, true, true}));
}

TEST_F(MainWindow, RecountInTheCustomizeModeLeavesTheViewAlone) {
  Open(u"Vel Quist.exe -autorun customize");
  // The result list is empty, so the 1 in the summary can only come from this entry.
  HideList().Assign({Hidden(u"GIMP", ShowAllVersions, 0)});
  host.Send(ui::kRecountShownUpdatesMessage, 0, 0);
  EXPECT_EQ(host.GetText(kInfoLine), BuildSummaryText(1, 0));
  // Outside this mode a recount with a count above 0 would have shown the link. Here only the
  // texts follow.
  EXPECT_FALSE(host.IsShown(kSummaryLink));
}

TEST_F(MainWindow, Message2324OpensTheResultsWindowOnlyWhenIdle) {
  Open();
  // While a check runs: only marked, opened after the next check with updates.
  host.Click(kStartButton);
  host.FireTimer(kStartTimer);
  // Puts the percent at 50. The results window opens at once only while the percent is 0 and no
  // other results window is open.
  check.events->OnProgress(50, u"4001012");
  host.RunPosted();
  EXPECT_EQ(host.Send(ui::kOpenResultsWindowMessage), 0);
  EXPECT_EQ(resultsWindows, 0);
  EXPECT_EQ(dlg->OpenResultsAfterCheck(), 1);
  check.events->OnFinished(Outcome(u"1", u"0", u"http://127.0.0.1:8660/results/x/"));
  check.running = false;
  host.RunPosted();
  host.FireTimer(kEndTimer);
  EXPECT_EQ(resultsWindows, 1);
  // The mark is used up by one opening, or every later check would open the window again.
  EXPECT_EQ(dlg->OpenResultsAfterCheck(), 0);
  EXPECT_EQ(Progress().percent(), 0);
  // That check never reported 99: its end stopped the window's own advance, so the percent
  // stays 0 and the next 2324 is taken at once.
  EXPECT_FALSE(host.HasTimer(kAdvanceTimer));

  // Idle with percent 0: at once; while one is open (not idle), not another.
  resultsStayOpen = true;
  host.Send(ui::kOpenResultsWindowMessage);
  EXPECT_EQ(resultsWindows, 2);
  EXPECT_EQ(ui::ResultsWindowIdle(), 0);
  host.Send(ui::kOpenResultsWindowMessage);
  EXPECT_EQ(resultsWindows, 2);
  ui::ResultsWindowIdle() = 1;  // the results window closed
  // The idle flag is shared and not reset by SetUp, so the last opening must close again and leave
  // it at 1 for the tests that follow.
  resultsStayOpen = false;
  host.Send(ui::kOpenResultsWindowMessage);
  EXPECT_EQ(resultsWindows, 3);
}

TEST_F(MainWindow, LanguageChangeReloadsTheTextsAndRecounts) {
  Open();
  HideList().Assign({Hidden(u"GIMP", ShowAllVersions, ShowAllVersions)});
  // Stale texts make it visible that the message really reloads them, as the language itself does
  // not change here.
  host.SetText(ui::kWindow, u"old");
  host.SetText(kPauseButton, u"old");
  host.Send(ui::kLanguageChangedMessage);
  EXPECT_EQ(host.GetText(ui::kWindow), T(u"4000006"));
  EXPECT_EQ(host.GetText(kPauseButton), T(u"4001002"));
  EXPECT_EQ(host.GetText(kSettingsLink), Link(T(u"4001065")));
  EXPECT_EQ(host.GetText(kInfoLine), BuildSummaryText(1, 1)) << "mode 1 while beta versions are shown";
  // Despite the name, 1 hides the beta versions. The recount goes from mode 1 to mode 0 and the
  // summary from 1 and 1 to 1 and 0.
  settings::WriteNumber32(settings::kIsShowBeta, 1);
  host.Send(ui::kLanguageChangedMessage);
  EXPECT_EQ(host.GetText(kInfoLine), BuildSummaryText(1, 0)) << "mode 0 while they are hidden";
}

TEST_F(MainWindow, LinksAndTheHiddenCheckBox) {
  Open();
  host.Click(kSettingsLink);
  EXPECT_EQ(settingsDialogs, 1);
  EXPECT_TRUE(host.foreground);
  // The box is set before the click because the handler stores the state it finds.
  host.SetChecked(kAutoCheckBox, true);
  host.Click(kAutoCheckBox);
  EXPECT_EQ(settings::ReadNumber32(settings::kAutoVelquist), 1u);
  host.Click(kSummaryLink);  // no address at all: nothing happens
  EXPECT_TRUE(host.openedAddresses.empty());
  // The poller goes with an opened results page, so it must not start when there is no address to
  // open.
  EXPECT_EQ(pollerStarts, 0);
}

// The hidden check box shows "AutoVelquist"; a missing value means 1 and is stored at opening.
TEST_F(MainWindow, OpeningSetsTheHiddenCheckBoxAndStoresAMissingAutoVelquist) {
  // Only a missing value is replaced. The 7 counts as checked, like anything but 0, and must stay
  // 7 instead of being turned into 1.
  struct Case {
    std::optional<std::uint32_t> stored;
    bool checked;
    std::uint32_t after;
  } cases[] = {{std::nullopt, true, 1u}, {0u, false, 0u}, {1u, true, 1u}, {7u, true, 7u}};
  for (const auto& c : cases) {
    // Clears what the previous row stored, or the first kind of case could not be told from a
    // stored value.
    settings::Remove(settings::kAutoVelquist);
    if (c.stored) settings::WriteNumber32(settings::kAutoVelquist, *c.stored);
    // Open replaces the window object, so the host must let go of the previous one first.
    if (dlg) host.Destroy();
    Open();
    // The 99 only marks a missing value in the failure message.
    EXPECT_EQ(host.IsChecked(kAutoCheckBox), c.checked) << c.stored.value_or(99);
    EXPECT_EQ(settings::ReadNumber32(settings::kAutoVelquist), c.after) << c.stored.value_or(99);
  }
}

TEST_F(MainWindow, SecondStartShowsTheWindowAndCloseFollowsIsExit) {
  Open(u"Vel Quist.exe -autorun");  // first start: checks hidden
  EXPECT_FALSE(host.visible);
  std::intptr_t result = 0;
  // The window is shown although the call returns false, which leaves the message to the default
  // handling as well.
  EXPECT_FALSE(dlg->OnMessage(0x0112, ui::kShowWindowCommand, 0, result)) << "then the default handling";
  EXPECT_TRUE(host.visible);
  EXPECT_TRUE(host.foreground);

  // Written after opening and changed again between the two closes, so the setting must be read at
  // each close. The first close only hides the window and the program goes on.
  settings::WriteText(settings::kIsExit, settings::kIsExitMinimize);
  host.Close();
  EXPECT_FALSE(host.visible);
  EXPECT_FALSE(host.endResult);
  settings::WriteText(settings::kIsExit, settings::kIsExitProgram);
  host.Close();
  EXPECT_EQ(host.endResult, ui::kIdCancel);
}

TEST_F(MainWindow, DestroyingTheWindowStopsTheCheckAndRemovesTheTrayIcon) {
  Open();
  host.Click(kStartButton);
  host.FireTimer(kStartTimer);
  // The fake still reports a running check here, so the window has to cancel it before it goes.
  // TearDown destroys the host once more, after the counts have been compared.
  host.Destroy();
  EXPECT_EQ(check.cancels, 1);
  EXPECT_TRUE(host.trayIcons.empty());
}

}  // namespace
}  // namespace vq
