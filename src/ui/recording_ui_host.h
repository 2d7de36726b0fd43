// A UI host without a window: every change is kept, so window logic runs in tests on both
// builds. Controls exist when first named (shown, enabled, empty). Tests drive the window with
// Init, Click, Select, FireTimer, Send, Close and RunPosted, and read the state back.
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "ui/ui_host.h"

namespace vq::ui {

struct RecordedControl {
  Text text;
  bool shown = true;
  bool enabled = true;
  bool checked = false;
  Rect bounds;
  bool focused = false;
  int invalidated = 0;  // how often
  bool linkEnabled = false;
  int progressLow = 0, progressHigh = 100, progress = 0;
  std::optional<ColorRef> textColor;
  std::vector<std::pair<Text, std::uintptr_t>> items;
  int selected = -1;
  int top = 0;
  ControlHandler* handler = nullptr;
  ListHandler* listHandler = nullptr;
  int redrawnNow = 0;  // RedrawNow calls
  Text toolTip;
  bool toolTipActive = false;
};

struct RecordedMessageBox {
  Text text, caption;
  unsigned kind = 0;
};

// What an owner-drawn control drew.
class RecordingCanvas final : public Canvas {
 public:
  struct Op {
    enum Kind { Fill, Image, Text, Line, Icon, RoundRect, Polygon, IconHandle } kind;
    Rect rect;
    ColorRef color = 0;
    const ui::Image* image = nullptr;
    vq::Text text;
    unsigned format = 0;
    int iconId = 0;
    std::vector<Point> points;  // Polygon
    std::uintptr_t icon = 0;    // IconHandle
    FontSpec font;              // Text
  };
  int charWidth = 6;  // every character is this wide
  int lineHeight = 14;
  std::vector<Op> ops;

  void FillRect(const Rect& rect, ColorRef color) override { ops.push_back({Op::Fill, rect, color}); }
  void DrawImage(const ui::Image& image, const Rect& rect) override { ops.push_back({Op::Image, rect, 0, &image}); }
  Rect MeasureText(TextView text, const Rect& rect, unsigned format, const FontSpec& font) override;
  void PaintText(TextView text, const Rect& rect, unsigned format, const FontSpec& font, ColorRef color) override {
    ops.push_back({Op::Text, rect, color, nullptr, vq::Text(text), format, 0, {}, 0, font});
  }
  void DrawLine(Point from, Point to, ColorRef color) override {
    ops.push_back({Op::Line, {from.x, from.y, to.x, to.y}, color});
  }
  void DrawIcon(int iconId, const Rect& rect) override { ops.push_back({Op::Icon, rect, 0, nullptr, {}, 0, iconId}); }
  void DrawRoundRect(const Rect& rect, Size corner, ColorRef fill, ColorRef pen, int penWidth) override {
    ops.push_back({Op::RoundRect, rect, fill});
  }
  void DrawPolygon(const std::vector<Point>& points, ColorRef outline) override {
    ops.push_back({Op::Polygon, {}, outline, nullptr, {}, 0, 0, points});
  }
  void DrawIconHandle(std::uintptr_t icon, const Rect& rect) override {
    ops.push_back({Op::IconHandle, rect, 0, nullptr, {}, 0, 0, {}, icon});
  }
};

class RecordingUiHost final : public UiHost {
 public:
  RecordingUiHost();
  ~RecordingUiHost() override;

  // --- what tests set up ---
  // The frame around the client area: the client rectangle is the window rectangle made
  // smaller by these (width, height).
  Size frame{0, 0};
  // Where the client area starts inside the window rectangle (left frame, caption and top frame).
  Point clientOrigin{0, 0};
  int charWidth = 6;  // TextWidth: this many pixels per character
  int messageBoxAnswer = message_box::kAnswerOk;
  bool openAddressSucceeds = true;
  Text moduleFileName = u"C:\\Program Files\\Velquist\\Vel Quist.exe";
  std::map<Text, Image> imageFiles;  // DecodeImageFile by path
  std::map<int, Image> pngResources;
  // Runs a modal dialog; without it the dialog is initialised on a recording host of its own
  // and RunModal returns that host's end result (0 when it did not end).
  std::function<std::intptr_t(int templateId, RecordingUiHost& dialog, WindowHandler& handler)> modal;

  // --- driving the window ---
  // Attaches `handler` and runs its OnInit.
  void Init(WindowHandler& handler);
  WindowHandler* handler() const { return handler_; }
  // A control's action as the Win32 host delivers it (OK and Cancel end the dialog unless handled).
  bool Click(ControlId id);
  void Select(ControlId id, int index);
  void FireTimer(int timerId);
  std::intptr_t Send(std::uint32_t message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
  void Close();
  void Destroy();
  // Runs the tasks posted so far, and those they post; how many ran.
  int RunPosted();
  // Waits until a task was posted or `timeoutMs` passed; true when one is waiting.
  bool WaitForPost(int timeoutMs);
  // Draws control `id` through its ControlHandler onto `canvas`.
  void Draw(ControlId id, RecordingCanvas& canvas, const DrawItem& item);

  // --- what the window did ---
  RecordedControl& control(ControlId id) const;
  bool HasTimer(int timerId) const { return timers_.count(timerId) != 0; }
  int TimerPeriod(int timerId) const;
  const std::map<int, int>& timers() const { return timers_; }
  // Every timer ever armed, in order (id, period).
  std::vector<std::pair<int, int>> armedTimers;
  ControlId focus() const { return focus_; }
  bool visible = false;
  bool minimized = false;
  bool foreground = false;
  int icon = 0;
  ColorRef background = 0;
  std::optional<std::intptr_t> endResult;
  bool destroyed = false;
  std::vector<RecordedMessageBox> messageBoxes;
  std::vector<int> modalTemplates;  // every RunModal, in order
  std::vector<Text> openedAddresses;
  std::map<int, TrayIcon> trayIcons;  // the icons now in the notification area
  struct Balloon {
    int id;
    Text title, text;
  };
  std::vector<Balloon> balloons;
  // The tray and window calls in order: "tray add", "tray remove", "show Normal", ...
  std::vector<std::string> log;
  std::vector<std::unique_ptr<RecordingUiHost>> children;

  // --- UiHost ---
  void SetText(ControlId id, TextView text) override { control(id).text = Text(text); }
  Text GetText(ControlId id) const override { return control(id).text; }
  void Show(ControlId id, bool shown) override;
  bool IsShown(ControlId id) const override { return id == kWindow ? visible : control(id).shown; }
  void Enable(ControlId id, bool enabled) override { control(id).enabled = enabled; }
  bool IsEnabled(ControlId id) const override { return control(id).enabled; }
  void SetChecked(ControlId id, bool checked) override { control(id).checked = checked; }
  bool IsChecked(ControlId id) const override { return control(id).checked; }
  void SetBounds(ControlId id, const Rect& bounds) override;
  Rect GetBounds(ControlId id) const override { return control(id).bounds; }
  Rect ClientRect() const override;
  Rect WindowRectInClient() const override {
    return {-clientOrigin.x, -clientOrigin.y, windowRect_.width() - clientOrigin.x, windowRect_.height() - clientOrigin.y};
  }
  void SetFocus(ControlId id) override;
  void Invalidate(ControlId id) override { ++control(id).invalidated; }
  int TextWidth(ControlId id, TextView text) const override { return static_cast<int>(text.size()) * charWidth; }
  void SetLinkEnabled(ControlId id, bool enabled) override;
  bool IsLinkEnabled(ControlId id) const override { return control(id).linkEnabled && control(id).enabled; }
  void SetProgressRange(ControlId id, int low, int high) override;
  void SetProgress(ControlId id, int position) override { control(id).progress = position; }
  int GetProgress(ControlId id) const override { return control(id).progress; }
  void SetTextColor(ControlId id, ColorRef color) override { control(id).textColor = color; }
  void SetBackgroundColor(ColorRef color) override { background = color; }
  int AddItem(ControlId id, TextView text, std::uintptr_t itemData) override;
  void ClearItems(ControlId id) override;
  int ItemCount(ControlId id) const override { return static_cast<int>(control(id).items.size()); }
  Text ItemText(ControlId id, int index) const override;
  std::uintptr_t ItemData(ControlId id, int index) const override;
  void SelectItem(ControlId id, int index) override { control(id).selected = index; }
  int SelectedItem(ControlId id) const override { return control(id).selected; }
  int TopItem(ControlId id) const override { return control(id).top; }
  void SetTopItem(ControlId id, int index) override { control(id).top = index; }
  void AttachControl(ControlId id, ControlHandler& handler) override { control(id).handler = &handler; }
  void SetToolTip(ControlId id, TextView text, bool active) override;
  void ShowWindow(ShowMode mode) override;
  bool IsVisible() const override { return visible; }
  bool IsMinimized() const override { return minimized; }
  void BringToFront() override;
  bool IsForeground() const override { return foreground; }
  void SetIcon(int iconId) override { icon = iconId; }
  void EndDialog(std::intptr_t result) override;
  void SetTimer(int timerId, int periodMs) override;
  void KillTimer(int timerId) override { timers_.erase(timerId); }
  void Post(std::function<void()> task) override;
  int ShowMessageBox(TextView text, TextView caption, unsigned kind) override;
  std::intptr_t RunModal(int templateId, WindowHandler& handler) override;
  std::unique_ptr<UiHost> CreateChild(int templateId, ControlId parent, WindowHandler& handler) override;
  bool OpenAddress(TextView url) override;
  std::optional<Image> DecodeImageFile(TextView path) override;
  std::optional<Image> DecodePngResource(int resourceId) override;
  Text ModuleFileName() const override { return moduleFileName; }
  bool AddTrayIcon(const TrayIcon& icon) override;
  bool RemoveTrayIcon(int id) override;
  bool ShowBalloon(int id, TextView title, TextView text) override;
  std::uint32_t TrackPopupMenu(const std::vector<MenuItem>& items) override;
  std::uint32_t TrackMenuResource(int menuId, const std::vector<MenuItem>& items) override {
    lastMenuId = menuId;
    return TrackPopupMenu(items);
  }
  int lastMenuId = 0;
  // The menu the last TrackPopupMenu showed, and the command tests want it to return.
  std::vector<MenuItem> lastMenu;
  std::uint32_t menuChoice = 0;

  // --- lists whose rows the logic draws ---
  // A press, release, move or double click on list `id`, as the Win32 host delivers it: the
  // list's own handling selects the row under a press the handler lets through.
  void ListPress(ControlId id, Point at);
  void ListRelease(ControlId id, Point at);
  Cursor ListMove(ControlId id, Point at);
  void ListDoubleClick(ControlId id, Point at);
  // Rows are stacked from the list's top item with the heights OnMeasureItem gives; a list's
  // client area is its whole bounds.
  void AttachList(ControlId id, ListHandler& handler) override { control(id).listHandler = &handler; }
  int ItemFromPoint(ControlId id, Point at) const override;
  Rect ItemRect(ControlId id, int index) const override;
  // The screen is the window's client area moved by `screenOffset`.
  Point ClientToScreen(ControlId id, Point at) const override;
  Point screenOffset{0, 0};
  std::uint32_t TrackPopupMenuAt(Point screen, const std::vector<MenuItem>& items) override;
  std::optional<Point> lastMenuAt;
  void RedrawNow(ControlId id) override { ++control(id).redrawnNow; }
  void SetMinTrackSize(Size size) override { minTrackSize = size; }
  std::optional<Size> minTrackSize;
  // File icons are numbered from 1000 in loading order.
  std::uintptr_t LoadFileIcon(TextView path) override;
  void DestroyFileIcon(std::uintptr_t icon) override { destroyedIcons.push_back(icon); }
  std::vector<Text> loadedIconPaths;
  std::vector<std::uintptr_t> destroyedIcons;
  // Top-level windows by title; every message sent is kept. Child and modal windows send
  // through the window that made them (`owner`).
  bool SendToWindow(TextView title, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
  std::vector<Text> windowTitles;
  struct SentMessage {
    Text title;
    std::uint32_t message;
    std::uintptr_t wParam;
    std::intptr_t lParam;
  };
  std::vector<SentMessage> sentMessages;
  // Runs while a message is sent (a test's stand-in for the other window's handling).
  std::function<void(const SentMessage&)> onSend;
  RecordingUiHost* owner = nullptr;

 private:
  mutable std::map<ControlId, RecordedControl> controls_;
  std::map<int, int> timers_;
  ControlId focus_ = -1;
  WindowHandler* handler_ = nullptr;
  std::mutex postMutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> tasks_;
  Rect windowRect_;
};

}  // namespace vq::ui
