// The main window on the recording host: a fake check, the catalog, and helpers that run a check
// from the start button to its end.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "outside/string_catalog.h"
#include "pipeline/update_records.h"
#include "platform/fake/fake_platform.h"
#include "settings/settings_keys.h"
#include "shell/velquist_dlg.h"
#include "ui/recording_ui_host.h"
#include "ui/window_state.h"

namespace vq::dlg_test {

using namespace main_window;
using ui::RecordingUiHost;
using ui::Rect;

// The window gets this as its current time, so the age of a stored check is exact to the second.
constexpr std::int64_t kNow = 1'800'000'000;

// The parameters run stable then beta, but designated initializers must follow the order of
// declaration, so BetaSet stands first.
inline HiddenVersionEntry Hidden(TextView name, int stabSet, int betaSet) {
  return HiddenVersionEntry{.Name = Text(name), .BetaSet = betaSet, .StabSet = stabSet};
}

inline Text T(TextView id, TextView a = {}, TextView b = {}) { return Text(GetText(id, a, b)); }
inline Text Link(TextView text) { return u"<a>" + Text(text) + u"</a>"; }

// No worker thread exists: a test plays the worker by calling the events and clearing the running
// flag itself.
class FakeCheck final : public CheckControl {
 public:
  // Refused calls are counted too, so a count that stays at 1 proves that the window did not even
  // ask again.
  bool Start(CheckEvents& events) override {
    ++starts;
    if (running) return false;
    running = true;
    this->events = &events;
    return true;
  }
  void Pause() override { ++pauses; }
  void Resume() override { ++resumes; }
  void Cancel() override { ++cancels; running = false; }
  bool Running() const override { return running; }
  void Wait() override {}

  int starts = 0, pauses = 0, resumes = 0, cancels = 0;
  bool running = false;
  // Null until the first accepted start, and kept after a cancel or an end.
  CheckEvents* events = nullptr;
};

// The numbers are parsed from the texts, so the two cannot disagree: "5" and "3" give 5, 3 and a
// total of 8.
inline CheckEngineOutcome Outcome(TextView stable, TextView beta, TextView url) {
  CheckEngineOutcome o;
  o.stored.StableCountText = Text(stable);
  o.stored.BetaCountText = Text(beta);
  o.stored.Stable = ParseLeadingInt(stable);
  o.stored.Beta = ParseLeadingInt(beta);
  o.stored.TotalCount = ToText(o.stored.Stable + o.stored.Beta);
  o.stored.ResultsUrl = Text(url);
  return o;
}

// The window is declared last and so destroyed first, while the check, host and callbacks it uses
// still exist.
struct MainWindow : ::testing::Test {
  FakePlatform platform;
  RecordingUiHost host;
  FakeCheck check;
  int pollerStarts = 0, loads = 0, resultsWindows = 0, settingsDialogs = 0;
  bool resultsStayOpen = false;
  // Copied into the services by Open, so a test must set it before that call.
  std::function<std::optional<SelfUpdateNotice>(TextView, bool)> selfRefresh;
  std::unique_ptr<CVelquistDlg> dlg;

  static void SetUpTestSuite() {
    const char* source = std::getenv("VELQUIST_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(LoadCatalog(std::filesystem::path(source) / "resources" / "lang"));
  }
  void SetUp() override {
    host.clientOrigin = {3, 26};
    host.SetBounds(ui::kWindow, Rect::At(300, 200, 400, 300));
    host.SetBounds(kBanner, Rect::At(0, 0, 400, 40));
    // The percent and both lists are not members of the fixture, so values from an earlier test
    // would otherwise carry over.
    Progress().set_percent(0);
    HideList().Clear();
    ResultList().Clear();
  }
  void TearDown() override {
    // The host was given a reference to the window, so it is shut down before the window is freed.
    if (dlg) host.Destroy();
    dlg.reset();
    Progress().set_percent(0);
  }
  // Call it before Open, which reads these values. IsFirst is written as 0, which leaves a time of
  // 0 as the way to ask for a first start.
  void StoreLastCheck(std::uint32_t stable, std::uint32_t beta, std::int64_t time, TextView url = u"") {
    settings::WriteNumber32(settings::kIsFirst, 0);
    settings::WriteNumber32(settings::kNeedUpdateCount, stable);
    settings::WriteNumber32(settings::kNeedUpdateBetaCount, beta);
    settings::WriteNumber64(settings::kNeedUpdateTime, static_cast<std::uint64_t>(time));
    settings::WriteText(settings::kVelquistUrl, url);
  }
  void Open(TextView commandLine = u"\"C:\\Program Files\\Velquist\\Vel Quist.exe\"") {
    MainWindowServices services;
    services.now = [] { return kNow; };
    services.startPoller = [this] { ++pollerStarts; };
    services.loadResults = [this] { ++loads; };
    services.runResults = [this](ui::UiHost&) {
      ++resultsWindows;
      if (!resultsStayOpen) ui::ResultsWindowIdle() = 1;  // as the results window does when it closes
    };
    services.runSettings = [this](ui::UiHost&) { ++settingsDialogs; };
    services.selfRefresh = selfRefresh;
    dlg = std::make_unique<CVelquistDlg>(check, Text(commandLine), services);
    host.Init(*dlg);
  }
  // Runs a check from the start button to the end of timer 2.
  void RunCheck(const CheckEngineOutcome& outcome) {
    // The click only arms the timers; the start timer then hands the events to the check.
    host.Click(kStartButton);
    host.FireTimer(kStartTimer);
    ASSERT_NE(check.events, nullptr);
    check.events->OnProgress(99, u"4001013");
    check.events->OnFinished(outcome);
    // Must come before the end timer, which goes on waiting while the check reports that it runs.
    check.running = false;
    host.RunPosted();
    host.FireTimer(kEndTimer);
  }
  // (progress bar, pause button, info line, summary link, settings link, start button) shown.
  std::vector<bool> Shown() const {
    std::vector<bool> shown;
    for (auto id : {kProgressBar, kPauseButton, kInfoLine, kSummaryLink, kSettingsLink, kStartButton})
      shown.push_back(host.IsShown(id));
    return shown;
  }
};

}  // namespace vq::dlg_test
