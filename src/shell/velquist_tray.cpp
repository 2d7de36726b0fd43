// The main window as the background detector: the tray icon, its balloon and menu, hiding and
// showing, closing, resuming from sleep and the check for a newer version of the program.
#include "base/url.h"
#include "settings/settings_keys.h"
#include "shell/velquist_dlg.h"
#include "ui/window_state.h"

namespace vq {

using namespace main_window;

namespace {

constexpr std::uint32_t kWmNcPaint = 0x0085;
constexpr std::uint32_t kWmSysCommand = 0x0112;
constexpr std::uint32_t kWmPowerBroadcast = 0x0218;
constexpr std::uintptr_t kPowerResumeAutomatic = 18;
constexpr std::intptr_t kTrayDoubleClick = 515;
constexpr std::intptr_t kTrayRightButtonDown = 516;
constexpr std::intptr_t kTrayBalloonClicked = 1029;

// At most `length` units, never ending inside a surrogate pair.
Text Cut(TextView text, std::size_t length) {
  if (text.size() <= length) return Text(text);
  if (length > 0 && text[length - 1] >= 0xD800 && text[length - 1] < 0xDC00) --length;
  return Text(text.substr(0, length));
}

}  // namespace

void CVelquistDlg::AddTrayIcon() {
  ui::TrayIcon icon;
  icon.id = kTrayIconId;
  icon.iconId = ui::kMainIcon;
  icon.callbackMessage = ui::kTrayCallbackMessage;
  icon.tip = Cut(TrayTip_, kTrayTipLength);
  Host().AddTrayIcon(icon);
}

void CVelquistDlg::RefreshTrayIcon() {
  Host().RemoveTrayIcon(kTrayIconId);
  AddTrayIcon();
}

void CVelquistDlg::RemoveTrayIcon() { Host().RemoveTrayIcon(kTrayIconId); }

void CVelquistDlg::ShowBalloon(TextView title, TextView text) {
  balloonAddress_.clear();
  Host().ShowBalloon(kTrayIconId, Cut(title, kBalloonTitleLength), Cut(text, kBalloonTextLength));
}

void CVelquistDlg::ShowMainWindow() {
  ShowWanted_ = 1;
  HoldVisibility_ = 0;
  auto& host = Host();
  host.ShowWindow(ui::ShowMode::Normal);
  if (!host.IsForeground()) host.BringToFront();
}

void CVelquistDlg::ApplyShowWanted() {
  if (HoldVisibility_ != 1) return;
  auto& host = Host();
  if (ShowWanted_ == 1) {
    host.ShowWindow(ui::ShowMode::Normal);
    if (!host.IsForeground()) host.BringToFront();
  } else if (host.IsVisible()) {
    host.ShowWindow(ui::ShowMode::Hide);
  }
}

void CVelquistDlg::Restore() {
  ShowMainWindow();
  auto& host = Host();
  for (ui::ControlId id : {kProgressBar, kPauseButton, kInfoLine}) host.Show(id, false);
  for (ui::ControlId id : {kSummaryLink, kSettingsLink, kStartButton}) host.Show(id, true);
  host.SetLinkEnabled(kSettingsLink, true);
  TitleId_ = u"4000006";
  host.SetText(ui::kWindow, Catalog(TitleId_));
}

void CVelquistDlg::ShowTrayMenu() {
  auto& host = Host();
  host.BringToFront();
  std::vector<ui::UiHost::MenuItem> items = {
      {kOpenResultsCommand, Catalog(u"4001020"), host.IsLinkEnabled(kSummaryLink)},
      {},
      {kStartPauseCommand, TrayItemText_},
      {},
      {kDownloadSiteCommand, Catalog(u"4001015")},
      {},
      {kRestoreCommand, Catalog(u"4001016")},
      {kExitCommand, Catalog(u"4001017")},
  };
  // Restoring a window that is on the screen already makes no sense.
  if (host.IsVisible()) items.erase(items.begin() + 6);
  if (const std::uint32_t command = host.TrackMenuResource(kTrayMenu, items))
    OnTrayCommand(static_cast<ui::ControlId>(command));
}

bool CVelquistDlg::OnTrayCommand(ui::ControlId command) {
  auto& host = Host();
  switch (command) {
    case kOpenResultsCommand: OpenResultsPage(); return true;
    case kStartPauseCommand: OnTrayStartPause(); return true;
    case kDownloadSiteCommand: {
      const Text site = DownloadSiteUrl();
      if (IsWebAddress(site)) host.OpenAddress(site);
      return true;
    }
    case kRestoreCommand: Restore(); return true;
    case kExitCommand: host.EndDialog(ui::kIdCancel); return true;
    default: return false;
  }
}

void CVelquistDlg::OnTrayStartPause() {
  Interactive_ = 1;
  auto& host = Host();
  if (host.IsMinimized()) host.ShowWindow(ui::ShowMode::Restore);
  ShowMainWindow();
  if (TrayItemText_ == Catalog(u"4001021")) {
    ShowView(true, true);
    StartCheck();
  } else if (TrayItemText_ == Catalog(u"4001002") || TrayItemText_ == Catalog(u"4001003")) {
    // The pause button's own step for the state the entry names.
    OnPauseButton();
  }
}

void CVelquistDlg::OnSelfUpdateTimer() {
  Host().KillTimer(kSelfUpdateTimer);
  const Text mode = settings::ReadText(settings::kCheckUpdate).value_or(Text());
  if ((mode != u"Auto" && mode != u"Notify") || !services_.selfRefresh || selfRefresh_.joinable()) return;
  // Off the UI thread: the service may be slow; the window waits for it before it goes away.
  selfRefresh_ = std::thread([this, automatic = mode == u"Auto"] {
    std::optional<SelfUpdateNotice> notice = services_.selfRefresh(u"Vel Quist", automatic);
    if (!notice) return;
    Host().Post([this, notice = std::move(*notice)] {
      RefreshTrayIcon();  // the balloon needs the icon; a run without one gets it now
      ShowBalloon(notice.title, notice.text);
      balloonAddress_ = notice.address;
    });
  });
}

void CVelquistDlg::WaitForSelfRefresh() {
  if (selfRefresh_.joinable()) selfRefresh_.join();
}

bool CVelquistDlg::OnShellMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
  switch (message) {
    case kWmNcPaint:
      ApplyShowWanted();
      return false;  // the frame is still painted as usual
    case kWmSysCommand:
      if (wParam == ui::kShowWindowCommand) ShowMainWindow();
      return false;  // the default handling ignores the private command
    case kWmPowerBroadcast:
      if (wParam != kPowerResumeAutomatic) return false;
      // A silent check after sleep, announced by the balloon.
      Interactive_ = 0;
      Host().SetTimer(kStartTimer, 1);
      Host().SetTimer(kEndTimer, 1000);
      return false;
    case ui::kTrayCallbackMessage:
      if (lParam == kTrayBalloonClicked && !balloonAddress_.empty()) {
        if (IsWebAddress(balloonAddress_)) Host().OpenAddress(balloonAddress_);
        balloonAddress_.clear();
      } else if (lParam == kTrayBalloonClicked || lParam == kTrayDoubleClick) {
        OpenResultsPage();
      } else if (lParam == kTrayRightButtonDown) {
        ShowTrayMenu();
      }
      return true;
    default: return false;
  }
}

bool CVelquistDlg::OnClose() {
  if (settings::ReadText(settings::kIsExit).value_or(Text()) == settings::kIsExitMinimize) {
    Host().ShowWindow(ui::ShowMode::Hide);
    return true;
  }
  return false;
}

}  // namespace vq
