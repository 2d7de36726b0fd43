/*
 * Fills the results list from the shared result list, keeps the controls in place, and carries the
 * user's choices back. Opening applies the stored hidden versions, adds the rows and settles the
 * beta box. Until OK, badge choices and later clicks on the box change only the rows. OK copies
 * the rows into both shared lists, closes the dialog, informs the service, saves the files and
 * counts, and then either tells the main window or runs the customise-mode exit. The other ways
 * out store only the counts.
 */
#include "results/results_window.h"

#include "outside/string_catalog.h"
#include "platform/platform.h"
#include "results/result_rows.h"
#include "results/version_visibility.h"
#include "service/customisation.h"
#include "service/result_files.h"
#include "settings/settings_keys.h"

namespace vq {
namespace {

// Looked for as one piece of text, so the two words must stand next to each other with a single
// space; "-autorun" alone does not count.
constexpr TextView kCustomiseSwitch = u"-autorun customize";
constexpr std::uint32_t kCustomiseExitCode = 4;

}  // namespace

bool InCustomiseMode() {
  Processes* processes = CurrentPlatform().processes;
  return processes && Contains(processes->CommandLine(), kCustomiseSwitch);
}

void CustomiseModeExit() {
  Processes* processes = CurrentPlatform().processes;
  if (!processes) return;
  const Text self = processes->CurrentImageName();
  // Without a name of its own the process could not be told from others, so nothing is ended.
  if (self.empty()) return;
  const std::vector<ProcessEntry> snapshot = processes->Snapshot();
  for (std::size_t i = 1; i < snapshot.size(); ++i) {
    if (!EqualsNoCase(snapshot[i].imageName, self)) continue;
    if (snapshot[i].id == processes->CurrentProcessId()) processes->TerminateCurrentProcess(kCustomiseExitCode);
    // Reached at the first entry with this name, whether or not it was this process, so later
    // entries are not looked at.
    return;
  }
}

void RunResultsWindow(ui::UiHost& owner) {
  VelquistResults window;
  owner.RunModal(kResultsTemplateId, window);
}

void VelquistResults::OnInit() {
  ui::UiHost& host = Host();
  host.SetIcon(ui::kMainIcon);
  host.SetText(ui::kWindow, GetText(u"4000002"));
  host.SetText(results_ids::kBetaHidden, GetText(u"4000003"));
  host.SetText(results_ids::kOk, GetText(u"4000005"));
  host.SetText(results_ids::kCancel, GetText(u"4001002"));
  host.Show(results_ids::kBetaHidden, false);  // the product of its own has no such box
  host.SetMinTrackSize(kResultsMinimumSize);
  list_.Attach(host, results_ids::kList);
  // Must come before FillList, because the rows take their visibility from the results as they are
  // at that moment.
  ApplyHiddenVersions();
  host.SetChecked(results_ids::kBetaHidden, IsBetaHiddenStored());
  FillList();
  // Layout returns at once while this is false, so it is set between filling the list and the
  // first layout.
  listReady_ = true;
  Layout();
  // A preset of 0 or 1 overrides the stored setting put in the box above; another value leaves it.
  if (betaPreset == 0 || betaPreset == 1) host.SetChecked(results_ids::kBetaHidden, betaPreset == 1);
  if (host.IsChecked(results_ids::kBetaHidden)) {
    list_.SetBetaRowsHidden(true);
    CollectRowVisibility(list_);
  }
  list_.RefreshGroupHeaders();
}

void VelquistResults::FillList() {
  const std::vector<UpdateResult> results = ResultList().Snapshot();
  // The members are indices into this very snapshot. The count of a group can be larger than its
  // number of rows, since a result with state 0 is counted but not listed.
  for (const ListedGroup& group : ListedGroups(results)) {
    list_.AddGroupHeader(group.beta ? u"beta" : u"stable", group.beta ? u"4001138" : u"4001137", group.count);
    for (const std::size_t i : group.members) list_.AddResultRow(results[i]);
  }
}

void VelquistResults::Layout() {
  if (!listReady_) return;
  ui::UiHost& host = Host();
  const ui::Rect c = host.ClientRect();
  const int width = c.right - c.left, height = c.bottom - c.top;
  // A client area of 800 by 560 gives a list of 780 by 510 and leaves the lowest 40 pixels for the
  // box and buttons.
  const ui::Rect listBounds = ui::Rect::At(c.left + 10, c.top + 10, width - 20, height - 50);
  host.SetBounds(results_ids::kList, listBounds);  // the list lays out its rows on its WM_SIZE
  host.Invalidate(results_ids::kList);
  host.Show(results_ids::kList, true);
  host.SetBounds(results_ids::kBetaHidden, ui::Rect::At(c.left + 10, c.bottom - 28, 140, 18));
  host.SetBounds(results_ids::kOk, ui::Rect::At(c.right - 190, c.bottom - 30, 80, 23));
  host.SetBounds(results_ids::kCancel, ui::Rect::At(c.right - 90, c.bottom - 30, 80, 23));
}

void VelquistResults::OnSize(ui::Size) { Layout(); }

bool VelquistResults::OnCommand(ui::ControlId id, ui::Notification what) {
  if (what != ui::Notification::Clicked) return false;
  switch (id) {
    case results_ids::kBetaHidden:
      list_.SetBetaRowsHidden(Host().IsChecked(results_ids::kBetaHidden));
      return true;
    case results_ids::kOk:
      RunOkStep();
      return true;
    case results_ids::kCancel:
      // The Cancel button ends the dialog with the same result as OK, so the caller cannot tell
      // the two apart by it; Escape and the close box give kIdCancel.
      CloseWithoutChoices(ui::kIdOk);
      return true;
    case ui::kIdCancel:
      CloseWithoutChoices(ui::kIdCancel);
      return true;
    default:
      return false;
  }
}

bool VelquistResults::OnClose() {
  CloseWithoutChoices(ui::kIdCancel);
  return true;
}

void VelquistResults::RunOkStep() {
  ui::UiHost& host = Host();
  ui::ResultsWindowIdle() = 1;
  const bool betaHidden = host.IsChecked(results_ids::kBetaHidden);
  betaPreset = betaHidden ? 1 : 0;
  // Hides the beta rows again, as a badge menu may have changed one of them after the box was
  // ticked.
  if (betaHidden) list_.SetBetaRowsHidden(true);
  CollectRowVisibility(list_);
  std::vector<UpdateResult> changed;
  const bool anyChanged = CommitRowVisibility(list_, changed);
  host.EndDialog(ui::kIdOk);
  // Compares with the setting as stored before this OK, so it has to run before StoreBetaHidden or
  // ClearBetaHidden below. A changed box is pushed even when no row changed.
  if (anyChanged || betaHidden != IsBetaHiddenStored()) PushCustomisations(betaHidden, changed);
  {
    // A check or hide in another process neither undoes these files nor is undone by them; a
    // check of this process shares the lists and is not waited for.
    std::string lockError;
    const auto lock = LockDataFolder({}, DataFolderLockedHere, lockError);
    SaveUpdateResults(ResultList().Snapshot());
    ApplyHiddenVersions();
    SaveHiddenVersions(HideList().Snapshot());
    StorePendingCounts(HideList().Snapshot(), nullptr);
  }
  if (betaHidden) {
    StoreBetaHidden();
  } else {
    ClearBetaHidden();
  }
  if (InCustomiseMode()) {
    CustomiseModeExit();
  } else {
    host.SendToWindow(GetText(ui::kMainWindowTitleId), ui::kRecountShownUpdatesMessage, 0, kRecountLParam);
  }
}

void VelquistResults::CloseWithoutChoices(std::intptr_t result) {
  ui::ResultsWindowIdle() = 1;
  StorePendingCounts(HideList().Snapshot(), nullptr);
  if (InCustomiseMode()) CustomiseModeExit();
  Host().EndDialog(result);
}

bool VelquistResults::OnDrawItem(ui::ControlId id, ui::Canvas& canvas, const ui::DrawItem& item) {
  if (id != results_ids::kList) return false;
  list_.DrawItem(canvas, item);
  return true;
}

int VelquistResults::OnMeasureItem(ui::ControlId id, int itemIndex, std::uintptr_t) {
  return id == results_ids::kList ? list_.MeasureItem(itemIndex) : 0;
}

void VelquistResults::OnDestroy() {
  // Cleared first, so that a size message from now on no longer lays out the controls.
  listReady_ = false;
  list_.Destroy();
}

}  // namespace vq
