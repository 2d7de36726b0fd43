// The main window as the background detector, on the recording host.
#include <fstream>

#include "base/utf.h"
#include "shell/self_refresh.h"
#include "shell/velquist_dlg_fixture.h"
#include "support/temp_dir.h"

namespace vq {
namespace {

using namespace main_window;
using namespace vq::dlg_test;
using ui::RecordingUiHost;

constexpr std::uint32_t kTrayCallback = ui::kTrayCallbackMessage;
constexpr std::intptr_t kDoubleClick = 515, kRightButtonDown = 516, kBalloonClicked = 1029;
constexpr char16_t kResults[] = u"http://127.0.0.1:8660/results/abc/";

struct Tray : MainWindow {
  bool Send(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    std::intptr_t result = 0;
    return dlg->OnMessage(message, wParam, lParam, result);
  }
  // The tray menu opened by the right button, `choice` picked from it.
  void PickFromTrayMenu(std::uint32_t choice) {
    host.menuChoice = choice;
    Send(kTrayCallback, kTrayIconId, kRightButtonDown);
    host.menuChoice = 0;
  }
  std::vector<std::uint32_t> MenuCommands() const {
    std::vector<std::uint32_t> commands;
    for (const auto& item : host.lastMenu) commands.push_back(item.command);
    return commands;
  }
  // A check started by the tray runs to its end with this outcome.
  void FinishCheck(const CheckEngineOutcome& outcome) {
    host.FireTimer(kStartTimer);
    check.events->OnFinished(outcome);
    check.running = false;
    host.RunPosted();
    host.FireTimer(kEndTimer);
  }
};

TEST_F(Tray, MenuTextsAndTheRestoreEntryOnlyWhileHidden) {
  Open();
  PickFromTrayMenu(0);
  EXPECT_EQ(host.lastMenuId, kTrayMenu);
  EXPECT_TRUE(host.foreground);
  EXPECT_EQ(MenuCommands(), (std::vector<std::uint32_t>{32784, 0, 32781, 0, 32782, 0, 32783})) << "shown: no restore";
  EXPECT_EQ(host.lastMenu[0].text, T(u"4001020"));
  EXPECT_EQ(host.lastMenu[0].enabled, host.IsLinkEnabled(kSummaryLink));
  EXPECT_EQ(host.lastMenu[2].text, T(u"4001021"));
  EXPECT_EQ(host.lastMenu[4].text, T(u"4001015"));
  EXPECT_EQ(host.lastMenu[6].text, T(u"4001017"));

  RunCheck(Outcome(u"2", u"0", kResults));
  settings::WriteText(settings::kIsExit, settings::kIsExitMinimize);
  host.Close();
  ASSERT_FALSE(host.visible);
  PickFromTrayMenu(0);
  EXPECT_EQ(MenuCommands(), (std::vector<std::uint32_t>{32784, 0, 32781, 0, 32782, 0, 32792, 32783}));
  EXPECT_TRUE(host.lastMenu[0].enabled);
  EXPECT_EQ(host.lastMenu[6].text, T(u"4001016"));

  // Restore: the window and its idle view with the summary.
  PickFromTrayMenu(kRestoreCommand);
  EXPECT_TRUE(host.visible);
  EXPECT_TRUE(host.foreground);
  EXPECT_EQ(Shown(), (std::vector<bool>{false, false, false, true, true, true}));
  EXPECT_TRUE(host.IsLinkEnabled(kSettingsLink));
  EXPECT_EQ(host.GetText(ui::kWindow), T(u"4000006"));
}

TEST_F(Tray, StartPauseAndResumeByTheMenuEntrysText) {
  settings::WriteText(settings::kIsExit, settings::kIsExitMinimize);
  Open(u"Vel Quist.exe -autorun");  // first run: a hidden check
  host.FireTimer(kStartTimer);
  check.events->OnFinished(Outcome(u"0", u"0", u""));
  check.running = false;
  host.RunPosted();
  host.FireTimer(kEndTimer);
  host.minimized = true;

  PickFromTrayMenu(kStartPauseCommand);  // idle: a check, in a window shown for it
  EXPECT_EQ(dlg->Interactive(), 1);
  EXPECT_TRUE(host.visible);
  EXPECT_FALSE(host.minimized);
  EXPECT_EQ(Shown(), (std::vector<bool>{true, true, true, false, false, false}));
  EXPECT_TRUE(host.HasTimer(kStartTimer));
  EXPECT_EQ(dlg->TrayItemText(), T(u"4001002"));
  host.FireTimer(kStartTimer);
  EXPECT_EQ(check.starts, 2);

  PickFromTrayMenu(kStartPauseCommand);  // running: pause
  EXPECT_EQ(check.pauses, 1);
  EXPECT_EQ(dlg->TrayItemText(), T(u"4001003"));
  EXPECT_EQ(dlg->PauseState(), CVelquistDlg::PauseStates::Paused);
  PickFromTrayMenu(kStartPauseCommand);  // paused: resume
  EXPECT_EQ(check.resumes, 1);
  EXPECT_EQ(dlg->PauseState(), CVelquistDlg::PauseStates::Running);
  EXPECT_EQ(check.starts, 2) << "never a second check";
}

TEST_F(Tray, OpeningCommandsAndExit) {
  Open();
  RunCheck(Outcome(u"1", u"0", kResults));
  host.openedAddresses.clear();
  PickFromTrayMenu(kOpenResultsCommand);
  Send(kTrayCallback, kTrayIconId, kDoubleClick);
  EXPECT_EQ(host.openedAddresses, (std::vector<Text>{kResults, kResults}));

  host.openedAddresses.clear();
  PickFromTrayMenu(kDownloadSiteCommand);
  settings::WriteText(settings::kDownloadSiteUrl, u"https://downloads.example.org/velquist/");
  PickFromTrayMenu(kDownloadSiteCommand);
  settings::WriteText(settings::kDownloadSiteUrl, u"file:///C:/Windows/notepad.exe");
  PickFromTrayMenu(kDownloadSiteCommand);
  EXPECT_EQ(host.openedAddresses,
            (std::vector<Text>{Text(settings::kDownloadSiteUrl.defaultText), u"https://downloads.example.org/velquist/",
                               Text(settings::kDownloadSiteUrl.defaultText)}))
      << "a stored address that is no web address falls back to the default";

  EXPECT_FALSE(host.endResult);
  PickFromTrayMenu(kExitCommand);
  EXPECT_EQ(host.endResult, ui::kIdCancel);
}

TEST_F(Tray, ABackgroundCheckAnnouncesByTheBalloonWhoseClickOpensTheResults) {
  StoreLastCheck(2, 0, kNow - 43201);
  Open(u"Vel Quist.exe -autorun");
  EXPECT_TRUE(host.trayIcons.empty()) << "no icon before the first check of a run";
  FinishCheck(Outcome(u"3", u"1", kResults));
  EXPECT_FALSE(host.visible);
  ASSERT_EQ(host.balloons.size(), 1u);
  EXPECT_EQ(host.balloons[0].text, BuildSummaryText(3, 1));
  EXPECT_EQ(host.trayIcons.at(kTrayIconId).tip, BuildSummaryText(3, 1));
  EXPECT_TRUE(host.openedAddresses.empty());
  Send(kTrayCallback, kTrayIconId, kBalloonClicked);
  EXPECT_EQ(host.openedAddresses, std::vector<Text>{kResults});
  Send(kTrayCallback, kTrayIconId, 0x0200);  // a mouse move over the icon: nothing
  EXPECT_EQ(host.openedAddresses.size(), 1u);
}

TEST_F(Tray, ResumeFromSleepRunsASilentCheckAnnouncedByTheBalloon) {
  Open();  // shown, interactive
  ASSERT_EQ(dlg->Interactive(), 1);
  EXPECT_FALSE(Send(0x0218, 7, 0)) << "resumed by the user: nothing";
  EXPECT_FALSE(host.HasTimer(kStartTimer));
  EXPECT_FALSE(Send(0x0218, 18, 0));
  EXPECT_EQ(dlg->Interactive(), 0);
  EXPECT_EQ(host.TimerPeriod(kStartTimer), 1);
  EXPECT_EQ(host.TimerPeriod(kEndTimer), 1000);
  EXPECT_FALSE(host.HasTimer(kAdvanceTimer)) << "no advance of the window's own bar";
  FinishCheck(Outcome(u"2", u"0", kResults));
  EXPECT_EQ(host.balloons.size(), 1u);
  EXPECT_TRUE(host.openedAddresses.empty());
  EXPECT_EQ(dlg->Interactive(), 1);
}

TEST_F(Tray, AWindowTheSystemShowsHidesAgainUntilAShowIsAskedFor) {
  StoreLastCheck(0, 0, kNow - 50000);
  Open(u"Vel Quist.exe -autorun");
  EXPECT_EQ(dlg->ShowWanted(), 0);
  EXPECT_EQ(dlg->HoldVisibility(), 1);
  host.ShowWindow(ui::ShowMode::NoActivate);  // as a framework shows a dialog when its loop starts
  EXPECT_FALSE(Send(0x0085, 1, 0)) << "the frame still paints";
  EXPECT_FALSE(host.visible);

  Send(0x0112, ui::kShowWindowCommand, 0);
  EXPECT_EQ(dlg->ShowWanted(), 1);
  EXPECT_EQ(dlg->HoldVisibility(), 0);
  Send(0x0085, 1, 0);
  EXPECT_TRUE(host.visible);
  settings::WriteText(settings::kIsExit, settings::kIsExitMinimize);
  host.Close();
  Send(0x0085, 1, 0);
  EXPECT_FALSE(host.visible) << "hidden by the close box stays hidden";
}

struct SelfUpdateCase {
  const char16_t* checkUpdate;  // nullptr: not stored
  int calls;
  bool automatic;
};

TEST_F(Tray, TimerFourAsksForANewerVersionAsCheckUpdateSays) {
  const SelfUpdateCase cases[] = {
      {u"Auto", 1, true}, {u"Notify", 1, false}, {u"NoSet", 0, false}, {u"auto", 0, false}, {nullptr, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.checkUpdate ? Utf16ToUtf8(c.checkUpdate) : "missing");
    if (c.checkUpdate) {
      settings::WriteText(settings::kCheckUpdate, c.checkUpdate);
    } else {
      CurrentPlatform().settingStore->DeleteValue(settings::kCheckUpdate.key, settings::kCheckUpdate.name);
    }
    int calls = 0;
    bool automatic = false;
    MainWindowServices services;
    services.now = [] { return kNow; };
    services.selfRefresh = [&](TextView product, bool a) -> std::optional<SelfUpdateNotice> {
      EXPECT_EQ(product, u"Vel Quist");
      ++calls;
      automatic = a;
      return SelfUpdateNotice{u"Vel Quist", u"Vel Quist 9.0 is available.", u"https://example.org/get/"};
    };
    RecordingUiHost window;
    window.SetBounds(ui::kWindow, ui::Rect::At(0, 0, 400, 300));
    CVelquistDlg main(check, u"Vel Quist.exe", services);
    window.Init(main);
    EXPECT_EQ(window.TimerPeriod(kSelfUpdateTimer), 60000);
    window.FireTimer(kSelfUpdateTimer);
    main.WaitForSelfRefresh();
    window.RunPosted();
    EXPECT_FALSE(window.HasTimer(kSelfUpdateTimer));
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(automatic, c.automatic);
    EXPECT_EQ(window.balloons.size(), static_cast<std::size_t>(c.calls));
    if (c.calls) {
      EXPECT_TRUE(window.trayIcons.count(kTrayIconId)) << "the balloon needs the icon";
      EXPECT_EQ(window.balloons[0].text, u"Vel Quist 9.0 is available.");
      std::intptr_t result = 0;
      main.OnMessage(kTrayCallback, kTrayIconId, kBalloonClicked, result);
      EXPECT_EQ(window.openedAddresses, std::vector<Text>{u"https://example.org/get/"});
    }
    window.Destroy();
  }
}

TEST_F(Tray, TipAndBalloonTextsAreCutToTheirLengths) {
  // A catalog whose no-updates and title texts are too long; the cut never splits a pair.
  testing::TempDir folder;  // of this run's own: other test runs beside this one use the same temp folder
  const std::string tip(126, 'x'), title(62, 't');
  {
    std::ofstream lang(folder / "en.lang", std::ios::binary);
    lang << "language=English\n4001030=" << tip << "\xF0\x9F\x98\x80" << "after\n4000006=" << title << "\xF0\x9F\x98\x80" << "\n";
  }
  ASSERT_TRUE(LoadCatalog(folder.path()));
  StoreLastCheck(0, 0, kNow - 50000);
  Open(u"Vel Quist.exe -autorun");
  FinishCheck(Outcome(u"0", u"0", u""));
  EXPECT_EQ(host.trayIcons.at(kTrayIconId).tip, Utf8ToUtf16(tip));
  dlg->ShowBalloon(T(u"4000006"), Text(300, u'b'));
  EXPECT_EQ(host.balloons.back().title, Utf8ToUtf16(title));
  EXPECT_EQ(host.balloons.back().text, Text(255, u'b'));
  const char* source = std::getenv("VELQUIST_SOURCE_DIR");
  ASSERT_TRUE(LoadCatalog(std::filesystem::path(source) / "resources" / "lang"));
}

TEST(ProgramAnnouncement, ReadsTheVersionAndAWebAddressOnly) {
  auto a = ParseProgramAnnouncement("version=2.1.0.4\r\nurl=https://example.org/get/\n");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->version, u"2.1.0.4");
  EXPECT_EQ(a->address, u"https://example.org/get/");
  a = ParseProgramAnnouncement("url=file:///C:/x.exe\nversion= 3 ");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->version, u"3");
  EXPECT_EQ(a->address, u"") << "never an address that is not a web address";
  for (const char* bad : {"", "version=\nurl=http://x/", "version=2.x", "<html>maintenance</html>",
                          "version=1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16.17"})
    EXPECT_FALSE(ParseProgramAnnouncement(bad)) << bad;
}

}  // namespace
}  // namespace vq

namespace vq {
namespace {

TEST(SelfRefresh, AnnouncesOnlyAVersionNewerThanItsOwn) {
  FakePlatform platform;
  const char* source = std::getenv("VELQUIST_SOURCE_DIR");
  ASSERT_TRUE(LoadCatalog(std::filesystem::path(source) / "resources" / "lang"));
  const std::string url = "http://127.0.0.1:8660/version.php?product=Vel%20Quist";
  platform.http.Serve(url, "version=1.4.0\nurl=https://example.org/get/\n");
  auto notice = SelfRefresh(u"Vel Quist", false, u"1.3.9");
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->title, Text(GetText(u"4000006")));
  EXPECT_EQ(notice->text, Text(GetText(u"4001172", u"1.4.0")));
  EXPECT_EQ(notice->address, u"https://example.org/get/");
  EXPECT_FALSE(SelfRefresh(u"Vel Quist", true, u"1.4.0")) << "the same version";
  EXPECT_FALSE(SelfRefresh(u"Vel Quist", true, u"2.0"));
  platform.http.Serve(url, "version=9\n");
  notice = SelfRefresh(u"Vel Quist", true, u"1.0");
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->address, DownloadSiteUrl()) << "no address of its own: the download site";
  platform.http.Serve(url, "version=9\n", 500);
  EXPECT_FALSE(SelfRefresh(u"Vel Quist", true, u"1.0"));
  for (const auto& request : platform.http.requests()) EXPECT_EQ(request.method, "GET");
}

}  // namespace
}  // namespace vq
