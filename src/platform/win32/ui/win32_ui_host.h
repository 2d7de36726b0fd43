// The UI host on a Win32 dialog made from a resource template: controls by dialog id, window
// timers, tasks posted to the UI thread as a window message, owner-drawn controls through a
// memory device context, tooltips, the tray icon and GDI+ images.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>

#include "platform/win32/ui/win32_canvas.h"
#include "platform/win32/ui/win32_handles.h"
#include "ui/ui_host.h"

namespace vq::win32 {

class Win32UiHost final : public ui::UiHost {
 public:
  // How OpenAddress opens a web address (the platform browser); default: the shell's "open".
  static void SetAddressOpener(std::function<bool(TextView url)> opener);

  // Creates the dialog `templateId` modeless and hidden, runs `handler`'s opening, then runs the
  // window's message loop until the handler ends it; then the window is destroyed. The result
  // given to EndDialog.
  static std::intptr_t RunMainDialog(int templateId, ui::WindowHandler& handler);

  ~Win32UiHost() override;
  HWND window() const { return window_; }

  void SetText(ui::ControlId id, TextView text) override;
  Text GetText(ui::ControlId id) const override;
  void Show(ui::ControlId id, bool shown) override;
  bool IsShown(ui::ControlId id) const override;
  void Enable(ui::ControlId id, bool enabled) override;
  bool IsEnabled(ui::ControlId id) const override;
  void SetChecked(ui::ControlId id, bool checked) override;
  bool IsChecked(ui::ControlId id) const override;
  void SetBounds(ui::ControlId id, const ui::Rect& bounds) override;
  ui::Rect GetBounds(ui::ControlId id) const override;
  ui::Rect ClientRect() const override;
  ui::Rect WindowRectInClient() const override;
  void SetFocus(ui::ControlId id) override;
  void Invalidate(ui::ControlId id) override;
  int TextWidth(ui::ControlId id, TextView text) const override;
  void SetLinkEnabled(ui::ControlId id, bool enabled) override;
  bool IsLinkEnabled(ui::ControlId id) const override;
  void SetProgressRange(ui::ControlId id, int low, int high) override;
  void SetProgress(ui::ControlId id, int position) override;
  int GetProgress(ui::ControlId id) const override;
  void SetTextColor(ui::ControlId id, ui::ColorRef color) override;
  void SetBackgroundColor(ui::ColorRef color) override;
  int AddItem(ui::ControlId id, TextView text, std::uintptr_t itemData) override;
  void ClearItems(ui::ControlId id) override;
  int ItemCount(ui::ControlId id) const override;
  Text ItemText(ui::ControlId id, int index) const override;
  std::uintptr_t ItemData(ui::ControlId id, int index) const override;
  void SelectItem(ui::ControlId id, int index) override;
  int SelectedItem(ui::ControlId id) const override;
  int TopItem(ui::ControlId id) const override;
  void SetTopItem(ui::ControlId id, int index) override;
  void AttachControl(ui::ControlId id, ui::ControlHandler& handler) override;
  void SetToolTip(ui::ControlId id, TextView text, bool active) override;
  void ShowWindow(ui::ShowMode mode) override;
  bool IsVisible() const override;
  bool IsMinimized() const override;
  void BringToFront() override;
  bool IsForeground() const override;
  void SetIcon(int iconId) override;
  void EndDialog(std::intptr_t result) override;
  void SetTimer(int timerId, int periodMs) override;
  void KillTimer(int timerId) override;
  void Post(std::function<void()> task) override;
  int ShowMessageBox(TextView text, TextView caption, unsigned kind) override;
  std::intptr_t RunModal(int templateId, ui::WindowHandler& handler) override;
  std::unique_ptr<ui::UiHost> CreateChild(int templateId, ui::ControlId parent, ui::WindowHandler& handler) override;
  bool OpenAddress(TextView url) override;
  std::optional<ui::Image> DecodeImageFile(TextView path) override;
  std::optional<ui::Image> DecodePngResource(int resourceId) override;
  Text ModuleFileName() const override;
  bool AddTrayIcon(const ui::TrayIcon& icon) override;
  bool RemoveTrayIcon(int id) override;
  bool ShowBalloon(int id, TextView title, TextView text) override;
  std::uint32_t TrackPopupMenu(const std::vector<MenuItem>& items) override;
  std::uint32_t TrackMenuResource(int menuId, const std::vector<MenuItem>& items) override;
  // Lists whose rows the logic draws, the minimum frame size, file icons, messages by title
  // (win32_ui_host_lists.cpp).
  void AttachList(ui::ControlId id, ui::ListHandler& handler) override;
  int ItemFromPoint(ui::ControlId id, ui::Point at) const override;
  ui::Rect ItemRect(ui::ControlId id, int index) const override;
  ui::Point ClientToScreen(ui::ControlId id, ui::Point at) const override;
  std::uint32_t TrackPopupMenuAt(ui::Point screen, const std::vector<MenuItem>& items) override;
  void RedrawNow(ui::ControlId id) override;
  void SetMinTrackSize(ui::Size size) override;
  std::uintptr_t LoadFileIcon(TextView path) override;
  void DestroyFileIcon(std::uintptr_t icon) override;
  bool SendToWindow(TextView title, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

 private:
  enum class Kind { Main, Modal, Child };
  Win32UiHost(ui::WindowHandler& handler, Kind kind) : handler_(handler), kind_(kind) {}

  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK ControlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                      DWORD_PTR data);
  INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
  bool DrawAttached(const DRAWITEMSTRUCT& item);
  void RunPosted();
  HWND Item(ui::ControlId id) const;
  void PaintMinimized();

  struct Attached {
    ui::ControlHandler* handler = nullptr;
    bool tracking = false;
    UniqueMemoryDc snapshot;
    UniqueGdiObject snapshotBitmap;
    UniqueWindow toolTip;
    bool toolAdded = false;
  };

  ui::WindowHandler& handler_;
  Kind kind_;
  HWND window_ = nullptr;
  bool ended_ = false;
  std::intptr_t result_ = 0;
  UniqueGdiObject background_;
  ui::ColorRef backgroundColor_ = 0xFFFFFF;
  bool hasBackground_ = false;
  std::map<ui::ControlId, ui::ColorRef> textColors_;
  std::map<ui::ControlId, Attached> attached_;
  UniqueIcon bigIcon_, smallIcon_;
  int iconId_ = 0;
  FontCache fonts_;
  std::mutex postMutex_;
  std::deque<std::function<void()>> tasks_;
  bool postPending_ = false;
  std::set<int> trayIds_;  // icons added, whose callbacks go to the handler
};

}  // namespace vq::win32
