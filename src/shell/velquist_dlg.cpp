/*
 * Runs the update check behind a small window and turns its outcome into texts, links, a tray tip
 * and a balloon. A start request only arms timers: the start timer launches the worker, the
 * advance timer moves the bar between the worker's reports, and the end timer picks up the
 * outcome. The worker's callbacks post their window work to the UI thread. Catalogue ids of the
 * present texts are kept as state, which lets a language change look them up again. Before the
 * window goes, the check is cancelled and waited for, because it reports to this object.
 */
#include "shell/velquist_dlg.h"

#include "base/url.h"
#include "matching/rule_file.h"
#include "outside/string_catalog.h"
#include "pipeline/update_records.h"
#include "platform/platform.h"
#include "service/customisation_poller.h"
#include "service/result_files.h"
#include "settings/settings_keys.h"
#include "skin/images.h"
#include "ui/window_state.h"

namespace vq {

using namespace main_window;
using ui::ControlId;
using ui::Rect;

namespace {

// The link row of the layout: x from the text width, y from the window rectangle.
Rect LinkBounds(ControlId id, const Rect& w, int width) {
  if (id == kSummaryLink) return Rect::At((w.right - width) / 2, w.top + 100, width, 16);
  // The link's right end stays 16 from the window's edge whatever the text: with a right edge of
  // 422 and a width of 60, x is 346 and the link ends at 406.
  return Rect::At(w.right - width - 16, w.bottom - 32, width, 16);
}

}  // namespace

namespace main_window {

Text Catalog(TextView id) { return Text(GetText(id)); }

// The check box ends at 60 % of the right edge, which leaves the rest of the row to the settings
// link: with L = 0 and R = 422 it runs from 16 to 253. The info line and the summary link share
// the row at T + 100, so ShowView shows one or the other.
std::vector<LayoutRow> Layout(const Rect& w, const Rect& banner, int summaryWidth, int settingsWidth) {
  const int L = w.left, T = w.top, R = w.right, B = w.bottom;
  return {
      {kBanner, Rect::At(banner.left, banner.top, 416, 48), true},
      {kInfoLine, Rect::At(L + 20, T + 100, R - L - 40, 16), false},
      {kSummaryLink, LinkBounds(kSummaryLink, w, summaryWidth), false},
      {kStartButton, Rect::At(R / 2 - 55, T + 126, 110, 28), false},
      {kProgressBar, Rect::At(L + 20, T + 120, R - L - 40, 13), true},
      {kPauseButton, Rect::At(R / 2 - 55, T + 151, 110, 28), true},
      {kAutoCheckBox, Rect::At(L + 16, B - 32, R * 6 / 10 - (L + 16), 16), false},
      {kSettingsLink, LinkBounds(kSettingsLink, w, settingsWidth), false},
  };
}

}  // namespace main_window

MainWindowServices MainWindowServices::Defaults() {
  MainWindowServices s;
  // runResults and runSettings open VelquistResults and SettingDlg; until a build has them, the
  // results request is dropped (the idle flag stays set) and the settings link does nothing.
  // selfRefresh is the program's: it needs the program's own version.
  s.startPoller = [] { StartCustomisationPoller(); };
  s.stopPoller = [] { StopCustomisationPoller(); };
  // The clock is looked up at each call, so a platform installed after the window was made is the
  // one asked.
  s.now = [] {
    auto* clock = CurrentPlatform().clock;
    return clock ? clock->NowSeconds() : SystemClock().NowSeconds();
  };
  s.loadResults = [] {
    LoadUpdateResults();
    LoadHiddenVersions();
  };
  return s;
}

// The stored outcome is read here, before OnInit, which chooses its texts, its view and whether to
// check at log-on from it. Without a `now` service the outcome is judged at time 0.
CVelquistDlg::CVelquistDlg(CheckControl& check, Text commandLine, MainWindowServices services)
    : check_(check), commandLine_(std::move(commandLine)), services_(std::move(services)) {
  ui::IsSeparate() = 1;
  ui::ResultsWindowIdle() = 1;
  TrayItemText_ = Catalog(u"4001021");
  stored_ = ReadStoredOutcome(services_.now ? services_.now() : 0);
  if (!stored_.IsFirst) StartLabelId_ = u"4001006";
}

// Covers a window that goes without OnDestroy; after OnDestroy the check is already stopped. The
// self-refresh thread is waited for as well, since a std::thread that is still joinable ends the
// process when destroyed.
CVelquistDlg::~CVelquistDlg() {
  WaitForSelfRefresh();
  // A check still running reports to this object: stop it first.
  if (workerStarted_ || check_.Running()) {
    check_.Cancel();
    check_.Wait();
  }
}

// This command line also contains "-autorun", so the tests for background mode hold for it too.
bool CVelquistDlg::CustomizeMode() const { return Contains(commandLine_, u"-autorun customize"); }

void CVelquistDlg::LoadButtonImages(CPngButton& button) {
  auto& host = Host();
  const Text normal = ProgramFolderPath(host, u"skins\\default\\Velquist\\cancel-default.png");
  button.LoadImages(normal, ProgramFolderPath(host, u"skins\\default\\Velquist\\cancel-hover.png"),
                    ProgramFolderPath(host, u"skins\\default\\Velquist\\cancel-click.png"),
                    ProgramFolderPath(host, u"skins\\default\\Velquist\\cancel-invalid.png"), normal, 1);
}

void CVelquistDlg::OnInit() {
  auto& host = Host();
  host.SetIcon(ui::kMainIcon);
  host.SetBackgroundColor(ui::kWhite);
  host.SetTextColor(kSettingsLink, kLabelColor);

  // Layout.
  const Rect screen = host.GetBounds(ui::kWindow);
  // Keeps the window's position and sets its size alone.
  host.SetBounds(ui::kWindow, Rect::At(screen.left, screen.top, kWindowWidth, kWindowHeight));
  const Rect window = host.WindowRectInClient();
  // Stored before any link text is set, because SetLink places the links from it.
  windowRect_ = window;
  // The links get width 0 for now; SetLink measures and places them once their texts are known.
  for (const auto& row : Layout(window, host.GetBounds(kBanner), 0, 0)) {
    host.SetBounds(row.id, row.bounds);
    host.Show(row.id, row.shown);
  }
  banner_.Attach(host, kBanner);
  banner_.Load(ProgramFolderPath(host, u"skins\\default\\Velquist\\background.png"));
  pauseButton_.Attach(host, kPauseButton);
  startButton_.Attach(host, kStartButton);
  LoadButtonImages(pauseButton_);
  LoadButtonImages(startButton_);
  host.SetFocus(kPauseButton);

  // Texts.
  host.SetText(ui::kWindow, Catalog(TitleId_));
  SetSettingsLink(Catalog(u"4001065"));
  pauseButton_.SetText(Catalog(PauseLabelId_), kLabelColor, 1);
  startButton_.SetText(Catalog(StartLabelId_), kLabelColor, 1);
  host.SetText(kAutoCheckBox, Catalog(u"1002019"));
  // A missing "AutoVelquist" means 1, and is stored so from the first opening on.
  const auto autoCheck = settings::ReadNumber32(settings::kAutoVelquist);
  if (!autoCheck) settings::WriteNumber32(settings::kAutoVelquist, 1);
  host.SetChecked(kAutoCheckBox, autoCheck.value_or(settings::kAutoVelquist.defaultNumber) != 0);
  // On a first run there is no outcome to tell of, and the info line keeps its initial text.
  if (!stored_.IsFirst) {
    if (stored_.Stale) {
      InfoTextId_ = u"4001161";
    } else if (stored_.LastStableCount == 0 && stored_.LastBetaCount == 0) {
      // The last check failed at the service: say so rather than "no updates".
      const Text problem = StoredProblemTextId();
      InfoTextId_ = problem.empty() ? Text(u"4001030") : problem;
    }
  }
  host.SetText(kInfoLine, Catalog(InfoTextId_));
  SetSummaryLink(BuildSummaryText(static_cast<int>(stored_.LastStableCount), static_cast<int>(stored_.LastBetaCount)));

  const bool fresh = stored_.Fresh();
  // Comes before the results are loaded: ShowView enables the settings link by `fresh` alone, and
  // the loaded HideList then narrows that. The other way round, ShowView would undo it.
  ShowView(false, fresh);
  if (fresh) {
    if (services_.loadResults) services_.loadResults();
    host.SetLinkEnabled(kSettingsLink, !HideList().Empty());
  }
  host.SetTimer(kSelfUpdateTimer, 60000);

  // A start by the user shows the window and waits for a click. A log-on start checks when the
  // stored outcome is stale or absent, and otherwise closes the dialog at once, without a check.
  if (!Contains(commandLine_, u"-autorun")) {
    ShowMainWindow();
    Interactive_ = 1;
  } else if (stored_.Stale || stored_.IsFirst) {
    StartCheck();
  } else {
    host.EndDialog(ui::kIdCancel);
  }
}

// In the idle view the info line appears only without results, as it lies on the summary link's
// row. The busy view returns before the settings link's enabled state is touched, since the link
// is hidden then.
void CVelquistDlg::ShowView(bool busy, bool hasResults) {
  auto& host = Host();
  host.Show(kProgressBar, busy);
  host.Show(kPauseButton, busy);
  host.Show(kInfoLine, busy);
  host.Show(kSummaryLink, !busy && hasResults);
  host.Show(kSettingsLink, !busy);
  host.Show(kStartButton, !busy);
  if (busy) return;
  if (!hasResults) host.Show(kInfoLine, true);
  host.SetLinkEnabled(kSettingsLink, hasResults);
}

void CVelquistDlg::SetLink(ControlId id, TextView text) {
  auto& host = Host();
  host.SetText(id, u"<a>" + Text(text) + u"</a>");
  // Measured without the "<a>" marks, which belong to the link's markup and not to its visible
  // text.
  host.SetBounds(id, LinkBounds(id, windowRect_, host.TextWidth(id, text)));
}

void CVelquistDlg::SetSummaryLink(TextView text) { SetLink(kSummaryLink, text); }
void CVelquistDlg::SetSettingsLink(TextView text) { SetLink(kSettingsLink, text); }

void CVelquistDlg::ShowInfo(TextView id) {
  InfoTextId_ = Text(id);
  Host().SetText(kInfoLine, Catalog(InfoTextId_));
}

// Only prepares the check: the worker starts in OnStartTimer, after the present handler has
// returned. Until then workerStarted_ stays false and the end timer's ticks do nothing.
void CVelquistDlg::StartCheck() {
  // One check at a time: a request while one runs is ignored.
  if (workerStarted_) return;
  auto& host = Host();
  StartLabelId_ = u"4001006";
  startButton_.SetText(Catalog(u"4001006"), kLabelColor, 1);
  host.SetFocus(kPauseButton);
  host.SetProgressRange(kProgressBar, 0, 100);
  host.SetProgress(kProgressBar, 0);
  TrayItemText_ = Catalog(u"4001002");
  host.SetTimer(kStartTimer, 1);
  host.SetTimer(kEndTimer, 1000);
  host.SetTimer(kAdvanceTimer, 2000);
}

void CVelquistDlg::OnTimer(int timerId) {
  switch (timerId) {
    case kStartTimer: OnStartTimer(); break;
    case kEndTimer: OnEndTimer(); break;
    case kAdvanceTimer: OnAdvanceTimer(); break;
    case kSelfUpdateTimer: OnSelfUpdateTimer(); break;
    default: break;
  }
}

void CVelquistDlg::OnStartTimer() {
  auto& host = Host();
  // Killed first, as the timer would otherwise fire again and again.
  host.KillTimer(kStartTimer);
  AddTrayIcon();
  if (Interactive_ == 1) ShowInfo(u"4001011");
  if (workerStarted_) return;
  // Cleared before the worker exists, so that OnEndTimer cannot take an earlier check's outcome
  // for this one's.
  finished_.reset();
  workerStarted_ = check_.Start(*this);
  // A pause pressed before the worker existed still holds: the engine starts every check running.
  if (workerStarted_ && PauseState_ == PauseStates::Paused) check_.Pause();
}

// Adds one percent each two seconds so that the bar moves between reports. It counts on from the
// worker's last report: after a report of 40 the next tick shows 41. It stops at 99, so the timer
// alone never shows a finished check.
void CVelquistDlg::OnAdvanceTimer() {
  auto& progress = Progress();
  if (progress.percent() == 99) {
    Host().KillTimer(kAdvanceTimer);
    return;
  }
  progress.set_percent(progress.percent() + 1);
  Host().SetProgress(kProgressBar, progress.percent());
}

// Runs on the worker thread: the percentage is set at once, the controls change later on the UI
// thread. The posted call holds only the pointer to the id, so the characters must outlive it. It
// shows the percentage current when it runs, not the reported one, so that a late call doesn't set
// the bar back.
void CVelquistDlg::OnProgress(int percent, const char16_t* infoTextId) {
  Progress().set_percent(percent);
  Host().Post([this, id = infoTextId, percent] {
    if (id) ShowInfo(id);
    if (percent == 99) Host().KillTimer(kAdvanceTimer);
    Host().SetProgress(kProgressBar, Progress().percent());
  });
}

void CVelquistDlg::OnFinished(const CheckEngineOutcome& outcome) {
  // The outcome is copied because the reference need not outlast this call. finished_ is written
  // and read on the UI thread alone and needs no lock.
  Host().Post([this, outcome] { finished_ = outcome; });
}

void CVelquistDlg::OnEndTimer() {
  if (!workerStarted_) return;
  if (!finished_) return;  // still running: the next tick looks again
  Host().KillTimer(kEndTimer);
  // The window's own advance belongs to the running check: a check whose last report was below
  // 99 (its service exchange failed) would otherwise move `percent` on after its end, and
  // message 2324 would wait for a check that never ends.
  Host().KillTimer(kAdvanceTimer);
  // All state of the ended check is cleared before EndOfCheck, which may run the results window
  // modally. Messages handled meanwhile then find no check running, and a new one can start
  // without its outcome being mixed with this one, which is held in a local.
  workerStarted_ = false;
  const CheckEngineOutcome outcome = std::move(*finished_);
  finished_.reset();
  EndOfCheck(outcome);
}

// Three ends are told apart: a cancelled check returns to the view of the stored outcome, one that
// did not run gives a notice, and one that ran shows its findings.
void CVelquistDlg::EndOfCheck(const CheckEngineOutcome& outcome) {
  // A pause pressed after the check's last safe point is over with the check.
  if (PauseState_ == PauseStates::Paused) {
    PauseState_ = PauseStates::Running;
    PauseLabelId_ = u"4001002";
    pauseButton_.SetText(Catalog(PauseLabelId_), kLabelColor, 1);
  }
  if (outcome.cancelled) {
    TrayItemText_ = Catalog(u"4001021");
    ShowView(false, stored_.Fresh());
    return;
  }
  if (!outcome.Ran()) {
    ShowEndNotice(u"4001179");
    return;
  }
  ShowCheckEnd(outcome);
  // The findings are this check's, but the next start would show the previous check's: the
  // window says so in place of the summary (the results page, when opened, still shows them).
  if (!outcome.OutcomeStored()) ShowEndNotice(u"4001178");
}

// Hides a summary that ShowCheckEnd may have just shown, since the view without results puts the
// info line in its place. Interactive_ becomes 1, so a later check that finds updates opens the
// results page and no longer raises the balloon.
void CVelquistDlg::ShowEndNotice(TextView id) {
  TrayTip_ = Catalog(id);
  InfoTextId_ = Text(id);
  Host().SetText(kInfoLine, TrayTip_);
  ShowView(false, false);
  RefreshTrayIcon();
  TrayItemText_ = Catalog(u"4001021");
  Interactive_ = 1;
}

void CVelquistDlg::ShowCheckEnd(const CheckEngineOutcome& outcome) {
  auto& host = Host();
  const CheckOutcome& o = outcome.stored;
  StableCountText_ = o.StableCountText;
  BetaCountText_ = o.BetaCountText;
  ResultsUrl_ = o.ResultsUrl;
  const Text summary = BuildSummaryText(o.Stable, o.Beta);
  SetSummaryLink(summary);
  host.SetLinkEnabled(kSettingsLink, true);
  // The count is a text and is compared as one; with nothing found the settings link is shown but
  // cannot be clicked.
  if (o.TotalCount == u"0") host.SetLinkEnabled(kSettingsLink, false);

  if (o.HasUpdates()) {
    host.SetLinkEnabled(kSummaryLink, true);
    ShowView(false, true);
    TrayTip_ = summary;
    RefreshTrayIcon();
    TrayItemText_ = Catalog(u"4001021");
    // A check begun in the background announces its updates by the balloon and opens no page by
    // itself. From then on the window counts as interactive.
    if (Interactive_ == 0) {
      ShowBalloon(Catalog(u"4000006"), TrayTip_);
      Interactive_ = 1;
      return;
    }
    if (!ResultsUrl_.empty()) {
      host.SetLinkEnabled(kSummaryLink, true);
      if (IsWebAddress(ResultsUrl_)) host.OpenAddress(ResultsUrl_);
      if (services_.startPoller) services_.startPoller();
    } else {
      host.SetLinkEnabled(kSummaryLink, false);
    }
    if (OpenResultsAfterCheck_ == 1) {
      // Cleared before the modal window runs, so that a request arriving while it is open is kept
      // and not wiped afterwards.
      OpenResultsAfterCheck_ = 0;
      RunResultsWindow();
    }
    // OnMessage takes 0 as "no check under way" and then opens the results window at once.
    Progress().set_percent(0);
    return;
  }

  // Nothing offered; when the service failed, that is said instead of "no updates".
  const Text problem = outcome.ServiceFailed() ? outcome.ProblemTextId() : Text();
  ShowEndNotice(problem.empty() ? Text(u"4001030") : problem);
}

// Mode 0 counts stable settings only, mode 1 stable and beta, and other modes count the results
// that match an entry. Take an entry showing both kinds and one with stable hidden and beta shown:
// mode 0 gives S = 1, B = 0; mode 1 gives S = 1, B = 1, because the second entry is skipped whole.
// In the last branch that second entry does count once for a matching version with "beta" in it.
void CVelquistDlg::RecountShownUpdates(int mode) {
  auto& host = Host();
  int S = 0, B = 0;
  const auto hidden = HideList().Snapshot();
  if (mode == 0) {
    for (const auto& h : hidden) S += h.StabSet == ShowAllVersions;
  } else if (mode == 1) {
    for (const auto& h : hidden) {
      if (h.StabSet == HideAllVersions) continue;
      B += h.BetaSet == ShowAllVersions;
      S += h.StabSet == ShowAllVersions;
    }
  } else {
    const auto results = ResultList().Snapshot();
    for (const auto& h : hidden) {
      const Text name = ToLower(h.Name);
      // No stop at the first match: several results of one name, compared without regard to case,
      // each count.
      for (const auto& r : results) {
        if (ToLower(r.Name) != name) continue;
        if (h.StabSet == HideAllVersions && h.BetaSet == HideAllVersions) continue;
        if (Contains(r.UpVersion, u"beta")) {
          B += h.BetaSet == ShowAllVersions;
        } else {
          S += h.StabSet == ShowAllVersions;
        }
      }
    }
  }
  // In customize mode the controls' visibility stays as it is; the texts and the tray tip below
  // still change.
  if (!CustomizeMode()) {
    if (S + B > 0) {
      host.SetLinkEnabled(kSummaryLink, true);
      for (ControlId id : {kProgressBar, kPauseButton, kInfoLine}) host.Show(id, false);
      for (ControlId id : {kSummaryLink, kSettingsLink, kStartButton}) host.Show(id, true);
      host.SetLinkEnabled(kSettingsLink, true);
    } else {
      host.SetLinkEnabled(kSummaryLink, false);
      ShowView(false, false);
    }
  }
  const Text summary = BuildSummaryText(S, B);
  host.SetText(kInfoLine, summary);
  SetSummaryLink(summary);
  TrayTip_ = summary;
  RefreshTrayIcon();
}

// Looks every text up again by its kept id, which is why the ids and not the texts are the
// window's state. With no check running, the recount at the end replaces the info line by the new
// summary.
void CVelquistDlg::ReloadTexts() {
  auto& host = Host();
  host.SetText(ui::kWindow, Catalog(u"4000006"));
  SetSettingsLink(Catalog(u"4001065"));
  // The labels of the present state, so a paused check keeps its resume label.
  pauseButton_.SetText(Catalog(PauseLabelId_), kLabelColor, 1);
  startButton_.SetText(Catalog(StartLabelId_), kLabelColor, 1);
  host.SetText(kAutoCheckBox, Catalog(u"1002019"));
  host.SetText(kInfoLine, Catalog(InfoTextId_));
  if (PauseState_ == PauseStates::Paused) {
    TrayItemText_ = Catalog(u"4001003");
  } else {
    TrayItemText_ = Catalog(workerStarted_ ? u"4001002" : u"4001021");
  }
  if (workerStarted_) return;  // a recount would change the busy view
  // With beta versions hidden, mode 0 leaves them out of the count.
  RecountShownUpdates(IsBetaHiddenStored() ? 0 : 1);
}

void CVelquistDlg::OpenResultsPage() {
  // The address from a check in this session goes before the one saved by an earlier check. With
  // neither, the click does nothing.
  const Text& url = !ResultsUrl_.empty() ? ResultsUrl_ : stored_.SavedResultsUrl;
  if (url.empty()) return;
  if (IsWebAddress(url)) Host().OpenAddress(url);
  if (services_.startPoller) services_.startPoller();
}

void CVelquistDlg::RunResultsWindow() {
  // Set before the window runs, since OnMessage opens a results window only while the flag is 1;
  // this keeps a second one from opening over the first.
  ui::ResultsWindowIdle() = 0;
  if (services_.runResults) {
    services_.runResults(Host());
  } else {
    ui::ResultsWindowIdle() = 1;  // no results window in this build
  }
}

void CVelquistDlg::OnStartButton() {
  // Comes before StartCheck, which gives the pause button the focus: the button must be visible by
  // then.
  ShowView(true, true);
  StartCheck();
  RefreshTrayIcon();
}

// Switches between the two states, keeping label, tray item and advance timer in step. The timer
// stops with the pause, or the bar would go on while the check stands still. PauseLabelId_ is kept
// so that ReloadTexts can restore the right label.
void CVelquistDlg::OnPauseButton() {
  auto& host = Host();
  if (PauseState_ == PauseStates::Running) {
    host.KillTimer(kAdvanceTimer);
    PauseState_ = PauseStates::Paused;
    TrayItemText_ = Catalog(u"4001003");
    PauseLabelId_ = u"4001003";
    pauseButton_.SetText(Catalog(PauseLabelId_), kLabelColor, 1);
    check_.Pause();
  } else {
    PauseState_ = PauseStates::Running;
    TrayItemText_ = Catalog(u"4001002");
    PauseLabelId_ = u"4001002";
    pauseButton_.SetText(Catalog(PauseLabelId_), kLabelColor, 1);
    host.SetTimer(kAdvanceTimer, 2000);
    check_.Resume();
  }
}

// True means the command was handled here. Notifications other than a click are left to the host.
bool CVelquistDlg::OnCommand(ControlId id, ui::Notification what) {
  if (what != ui::Notification::Clicked) return false;
  switch (id) {
    case kStartButton: OnStartButton(); return true;
    case kPauseButton: OnPauseButton(); return true;
    case kSummaryLink: OpenResultsPage(); return true;
    case kSettingsLink:
      if (services_.runSettings) services_.runSettings(Host());
      Host().BringToFront();
      return true;
    case kAutoCheckBox:
      settings::WriteNumber32(settings::kAutoVelquist, Host().IsChecked(kAutoCheckBox) ? 1 : 0);
      return true;
    default: return OnTrayCommand(id);  // OK and Cancel end the window
  }
}

bool CVelquistDlg::OnMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                             std::intptr_t& result) {
  switch (message) {
    case ui::kRecountShownUpdatesMessage:
      RecountShownUpdates(static_cast<int>(lParam));
      return true;
    case ui::kLanguageChangedMessage:
      ReloadTexts();
      return true;
    case ui::kOpenResultsWindowMessage:
      // The request is noted first. During a check the percentage is above 0 as a rule, so the
      // window stays closed and ShowCheckEnd opens it when updates were found.
      OpenResultsAfterCheck_ = 1;
      if (Progress().percent() == 0 && ui::ResultsWindowIdle() == 1) RunResultsWindow();
      result = 0;
      return true;
    default: return OnShellMessage(message, wParam, lParam);
  }
}

void CVelquistDlg::OnDestroy() {
  WaitForSelfRefresh();
  RemoveTrayIcon();
  if (workerStarted_ || check_.Running()) {
    check_.Cancel();
    check_.Wait();
    workerStarted_ = false;
  }
  // A background run leaves the poller alone.
  if (!Contains(commandLine_, u"-autorun") && services_.stopPoller) services_.stopPoller();
  // Emptied last, after the wait above, so that the rules do not change under a running check.
  ReplaceRuleSet(RuleSet{});
}

}  // namespace vq
