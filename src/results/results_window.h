// The results window (VelquistResults): the offered updates of the last check in the results
// list, grouped into stable and beta versions, and what its OK, Cancel and Escape write back.
// Portable window logic over the UI host; template 136.
#pragma once

#include <cstdint>

#include "results/results_list.h"
#include "ui/ui_host.h"
#include "ui/window_state.h"

namespace vq {

inline constexpr int kResultsTemplateId = 136;
namespace results_ids {
inline constexpr ui::ControlId kList = 1041;
inline constexpr ui::ControlId kBetaHidden = 1002;
inline constexpr ui::ControlId kOk = 1;
inline constexpr ui::ControlId kCancel = 1022;
}  // namespace results_ids
inline constexpr ui::Size kResultsMinimumSize{750, 500};
// The beta preset's "no preset": any value but 0 and 1.
inline constexpr std::int32_t kNoBetaPreset = -1;

// The process was started with "-autorun customize" (anywhere in its command line).
bool InCustomiseMode();
// Walks a snapshot of the processes from its second entry to the first one of this program's
// executable (its file name, without regard to case): when that is this process, ends it with
// exit code 4; another instance ends the walk with nothing done.
void CustomiseModeExit();

// Runs the results window modally, owned by `owner` (the main window's way to open it).
void RunResultsWindow(ui::UiHost& owner);

class VelquistResults final : public ui::WindowHandler {
 public:
  VelquistResults() = default;

  // 0: beta rows shown, 1: hidden, anything else: as stored. Set before the window opens; the
  // window keeps the check box state in it while it runs.
  std::int32_t betaPreset = kNoBetaPreset;

  void OnInit() override;
  bool OnCommand(ui::ControlId id, ui::Notification what) override;
  bool OnClose() override;
  void OnSize(ui::Size client) override;
  bool OnDrawItem(ui::ControlId id, ui::Canvas& canvas, const ui::DrawItem& item) override;
  int OnMeasureItem(ui::ControlId id, int itemIndex, std::uintptr_t itemData) override;
  void OnDestroy() override;

  // OK's steps: the list's states into both lists, both result files, the service (when
  // something changed), the pending counts, the beta setting, then the main window is told (or
  // the customise-mode exit runs). The settings dialog runs it on a hidden window.
  void RunOkStep();

  CustomListBox& list() { return list_; }

 private:
  void FillList();
  void Layout();
  // Cancel and Escape: only the counts are stored.
  void CloseWithoutChoices(std::intptr_t result);

  CustomListBox list_;
  bool listReady_ = false;
};

}  // namespace vq
