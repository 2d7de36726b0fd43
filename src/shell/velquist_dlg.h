// CVelquistDlg: the program's main window. It starts a check through the check engine, shows
// its progress, lets the user pause and resume it, shows the outcome of the last check as one
// summary link that opens the results page, and opens the settings. Started at log-on it stays
// hidden and works from its tray icon (velquist_tray.cpp). Portable: it talks to its window
// through the UI host, so every behaviour runs on the recording host in tests.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "shell/check_engine.h"
#include "shell/check_outcome.h"
#include "skin/images.h"
#include "skin/png_button.h"
#include "ui/ui_host.h"

namespace vq {

// The main window's controls.
namespace main_window {
inline constexpr ui::ControlId kBanner = 1043;
inline constexpr ui::ControlId kInfoLine = 1005;
inline constexpr ui::ControlId kSummaryLink = 1008;
inline constexpr ui::ControlId kProgressBar = 1000;
inline constexpr ui::ControlId kPauseButton = 1001;
inline constexpr ui::ControlId kStartButton = 1046;
inline constexpr ui::ControlId kSettingsLink = 1014;
inline constexpr ui::ControlId kAutoCheckBox = 1039;

inline constexpr int kWindowWidth = 422;
inline constexpr int kWindowHeight = 202;
inline constexpr ui::ColorRef kLabelColor = 0xCF3B09;

// Timers: start the worker, watch for its end, advance the bar, the self-update check.
inline constexpr int kStartTimer = 1;
inline constexpr int kEndTimer = 2;
inline constexpr int kAdvanceTimer = 3;
inline constexpr int kSelfUpdateTimer = 4;

// The tray: the icon, its menu resource and the menu's commands.
inline constexpr int kTrayIconId = 131;
inline constexpr int kTrayMenu = 131;
inline constexpr ui::ControlId kOpenResultsCommand = 32784;
inline constexpr ui::ControlId kStartPauseCommand = 32781;
inline constexpr ui::ControlId kDownloadSiteCommand = 32782;
inline constexpr ui::ControlId kRestoreCommand = 32792;
inline constexpr ui::ControlId kExitCommand = 32783;
// Longest tray texts; longer ones are cut.
inline constexpr std::size_t kTrayTipLength = 127;
inline constexpr std::size_t kBalloonTitleLength = 63;
inline constexpr std::size_t kBalloonTextLength = 255;

struct LayoutRow {
  ui::ControlId id;
  ui::Rect bounds;
  bool shown;
};
// Where the controls go, from the window's rectangle in its own client coordinates, the
// banner's present bounds and the widths of the two links' texts.
std::vector<LayoutRow> Layout(const ui::Rect& window, const ui::Rect& banner, int summaryWidth, int settingsWidth);

// The catalogue text `id`, copied (GetText's result lasts only until its next call).
Text Catalog(TextView id);
}  // namespace main_window

// The check as the window drives it: the check engine in the program, a fake in tests.
class CheckControl {
 public:
  virtual ~CheckControl() = default;
  // False when a check runs already.
  virtual bool Start(CheckEvents& events) = 0;
  virtual void Pause() = 0;
  virtual void Resume() = 0;
  virtual void Cancel() = 0;
  virtual bool Running() const = 0;
  // Waits until no check runs.
  virtual void Wait() = 0;
};

// The check engine as the window's CheckControl.
class EngineCheckControl final : public CheckControl {
 public:
  explicit EngineCheckControl(CheckEngine& engine, CheckOptions options = {})
      : engine_(engine), options_(std::move(options)) {}
  bool Start(CheckEvents& events) override {
    return engine_.Start(events, options_) == CheckEngine::StartResult::Started;
  }
  void Pause() override { engine_.Pause(); }
  void Resume() override { engine_.Resume(); }
  void Cancel() override { engine_.Cancel(); }
  bool Running() const override { return engine_.Running(); }
  void Wait() override { engine_.Wait(-1); }

 private:
  CheckEngine& engine_;
  CheckOptions options_;
};

// A newer version of the program: the balloon's title and text, and what a click on it opens.
struct SelfUpdateNotice {
  Text title, text, address;
};

// What the window opens and calls outside itself; tests replace them.
struct MainWindowServices {
  // Runs the results window (VelquistResults) modally, owned by `owner`.
  std::function<void(ui::UiHost& owner)> runResults;
  // Runs the settings dialog (SettingDlg) modally, owned by `owner`.
  std::function<void(ui::UiHost& owner)> runSettings;
  // After the results page was opened.
  std::function<void()> startPoller;
  // When the window closes outside the background mode.
  std::function<void()> stopPoller;
  // Seconds since 1970 UTC.
  std::function<std::int64_t()> now;
  // Loads the stored result files into ResultList and HideList.
  std::function<void()> loadResults;
  // Timer 4: the check for a newer version of the named product; `automatic` as "CheckUpdate"
  // says. Runs on a thread of its own; what it returns is announced by the balloon.
  std::function<std::optional<SelfUpdateNotice>(TextView product, bool automatic)> selfRefresh;
  // The program's defaults: the real poller, the system clock, the result files.
  static MainWindowServices Defaults();
};

class CVelquistDlg final : public ui::WindowHandler, public CheckEvents {
 public:
  enum class PauseStates { Running, Paused };

  CVelquistDlg(CheckControl& check, Text commandLine, MainWindowServices services);
  ~CVelquistDlg() override;

  // The window's operations.
  void StartCheck();
  void ShowView(bool busy, bool hasResults);
  void SetSummaryLink(TextView text);
  void SetSettingsLink(TextView text);
  void RecountShownUpdates(int mode);
  void ReloadTexts();
  void OpenResultsPage();
  void OnStartButton();
  void OnPauseButton();
  // The tray icon, its balloon and its menu.
  void AddTrayIcon();
  void RefreshTrayIcon();
  void RemoveTrayIcon();
  void ShowBalloon(TextView title, TextView text);
  void ShowTrayMenu();
  // Shows the window normally and brings it to the front, for good (see ApplyShowWanted).
  void ShowMainWindow();
  // Restore from the tray: the idle view with the summary.
  void Restore();
  // Waits for timer 4's check for a newer version, when one runs.
  void WaitForSelfRefresh();

  // ui::WindowHandler
  void OnInit() override;
  bool OnCommand(ui::ControlId id, ui::Notification what) override;
  void OnTimer(int timerId) override;
  bool OnMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam, std::intptr_t& result) override;
  bool OnClose() override;
  void OnDestroy() override;

  // CheckEvents, on the worker thread.
  void OnProgress(int percent, const char16_t* infoTextId) override;
  void OnFinished(const CheckEngineOutcome& outcome) override;

  // State, for the tray and tests.
  const Text& TitleId() const { return TitleId_; }
  const Text& InfoTextId() const { return InfoTextId_; }
  const Text& StartLabelId() const { return StartLabelId_; }
  const Text& PauseLabelId() const { return PauseLabelId_; }
  PauseStates PauseState() const { return PauseState_; }
  int Interactive() const { return Interactive_; }
  void SetInteractive(int value) { Interactive_ = value; }
  int OpenResultsAfterCheck() const { return OpenResultsAfterCheck_; }
  const StoredOutcome& Stored() const { return stored_; }
  const Text& TrayItemText() const { return TrayItemText_; }
  const Text& TrayTip() const { return TrayTip_; }
  const Text& ResultsUrl() const { return ResultsUrl_; }
  bool CheckRunning() const { return workerStarted_; }
  const CPngButton& PauseButton() const { return pauseButton_; }
  int ShowWanted() const { return ShowWanted_; }
  int HoldVisibility() const { return HoldVisibility_; }
  const CPngButton& StartButton() const { return startButton_; }

 private:
  void OnStartTimer();
  void OnEndTimer();
  void OnAdvanceTimer();
  void EndOfCheck(const CheckEngineOutcome& outcome);
  // The end of a check that ran: the summary, the results page, the balloon.
  void ShowCheckEnd(const CheckEngineOutcome& outcome);
  // The end of a check told by one catalog text in the info line and the tray tip, in the view
  // without results.
  void ShowEndNotice(TextView id);
  void ShowInfo(TextView id);
  void RunResultsWindow();
  void SetLink(ui::ControlId id, TextView text);
  void LoadButtonImages(CPngButton& button);
  bool CustomizeMode() const;
  // The background detector's part of the window (velquist_tray.cpp).
  bool OnShellMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
  bool OnTrayCommand(ui::ControlId command);
  void OnTrayStartPause();
  void OnSelfUpdateTimer();
  void ApplyShowWanted();

  CheckControl& check_;
  Text commandLine_;
  MainWindowServices services_;
  CPngButton pauseButton_, startButton_;
  SkinImage banner_;
  ui::Rect windowRect_;  // the window's rectangle in its client coordinates, at the layout

  Text TitleId_ = u"4000006";
  Text InfoTextId_ = u"4001159";
  Text StartLabelId_ = u"4001005";
  Text PauseLabelId_ = u"4001002";
  PauseStates PauseState_ = PauseStates::Running;
  int Interactive_ = 0;
  int OpenResultsAfterCheck_ = 0;
  StoredOutcome stored_;
  Text StableCountText_, BetaCountText_, ResultsUrl_;
  Text TrayItemText_;
  Text TrayTip_;
  // While HoldVisibility_ is 1 every frame paint applies ShowWanted_, so a window the system
  // shows by itself hides again unless a show was asked for.
  int ShowWanted_ = 0;
  int HoldVisibility_ = 1;
  std::thread selfRefresh_;
  Text balloonAddress_;  // what a click on the present balloon opens; empty: the results page

  bool workerStarted_ = false;                   // the "worker handle" of a running check
  std::optional<CheckEngineOutcome> finished_;   // its outcome, once on the UI thread
};

}  // namespace vq
