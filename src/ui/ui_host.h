// The UI host: what a window's logic may do to its window, as one small interface. Window logic
// (the main window, the results window and its list, the settings dialog and its pages, the
// skinned buttons) is portable C++ over it; the Win32 host maps it onto a dialog made from a
// resource template, the recording host (ui/recording_ui_host.h) keeps every change for tests.
//
// One host is one top-level or child window. Every call is made on the UI thread, except Post,
// which may be called from any thread. Controls are named by their dialog ids; kWindow names the
// window itself (its title is its text, its bounds its window rectangle).
//
// The interface only grows: new operations come with a default so that existing hosts keep
// compiling.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/text.h"

namespace vq::ui {

using ControlId = int;
inline constexpr ControlId kWindow = 0;

// The standard commands of a dialog (Enter and Escape).
inline constexpr ControlId kIdOk = 1;
inline constexpr ControlId kIdCancel = 2;

struct Point {
  int x = 0, y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};
struct Size {
  int width = 0, height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  static Rect At(int x, int y, int width, int height) { return {x, y, x + width, y + height}; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// A colour as Windows writes it: 0x00BBGGRR.
using ColorRef = std::uint32_t;
inline constexpr ColorRef kWhite = 0xFFFFFF;
inline constexpr ColorRef Rgb(int r, int g, int b) {
  return static_cast<ColorRef>(r) | (static_cast<ColorRef>(g) << 8) | (static_cast<ColorRef>(b) << 16);
}

// A 32-bit image, rows top to bottom, one 0xAARRGGBB value per pixel (in memory: B, G, R, A, as a
// 32-bit device-independent bitmap holds it).
struct Image {
  int width = 0, height = 0;
  bool hasAlpha = false;
  std::vector<std::uint32_t> pixels;
  bool empty() const { return width <= 0 || height <= 0; }
};

// A font as the window asks for it.
struct FontSpec {
  Text face = u"Arial";
  int height = 14;  // cell height in pixels
  int width = 0;
  int weight = 400;
  int quality = 4;  // antialiased
  int charset = 0;
  int pitchAndFamily = 0;  // the platform's pitch and family bits; 0: the default pitch, any family
};

// Text drawing flags, with the values of the platform's DrawText.
namespace text_format {
inline constexpr unsigned kCenter = 0x1;
inline constexpr unsigned kRight = 0x2;
inline constexpr unsigned kVCenter = 0x4;
inline constexpr unsigned kSingleLine = 0x20;
inline constexpr unsigned kNoPrefix = 0x800;
inline constexpr unsigned kCalcRect = 0x400;
inline constexpr unsigned kEndEllipsis = 0x8000;
inline constexpr unsigned kPathEllipsis = 0x4000;
inline constexpr unsigned kWordEllipsis = 0x40000;
inline constexpr unsigned kEllipsisFlags = kEndEllipsis | kPathEllipsis | kWordEllipsis;
}  // namespace text_format

// Where owner-drawn controls draw. Coordinates are the control's client coordinates.
class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual void FillRect(const Rect& rect, ColorRef color) = 0;
  // Alpha-blends the whole image stretched to `rect` (source-over, per-pixel alpha when the image
  // has it; the pixels are premultiplied).
  virtual void DrawImage(const Image& image, const Rect& rect) = 0;
  // The rectangle `text` needs when drawn into `rect` with `format` (without ellipsis flags it
  // is the whole text's).
  virtual Rect MeasureText(TextView text, const Rect& rect, unsigned format, const FontSpec& font) = 0;
  virtual void PaintText(TextView text, const Rect& rect, unsigned format, const FontSpec& font, ColorRef color) = 0;
  // A one-pixel line from `from` to `to` (not including `to`).
  virtual void DrawLine(Point from, Point to, ColorRef color) { }
  // The program's icon resource `iconId`, at `rect`.
  virtual void DrawIcon(int iconId, const Rect& rect) {}
  // A rectangle with rounded corners (corner ellipse `corner`), filled with `fill` and outlined
  // with a solid pen of `penWidth` pixels in `pen`.
  virtual void DrawRoundRect(const Rect& rect, Size corner, ColorRef fill, ColorRef pen, int penWidth) {}
  // A polygon outlined with a one-pixel pen in `outline` and filled with the default (white) brush.
  virtual void DrawPolygon(const std::vector<Point>& points, ColorRef outline) {}
  // An icon of LoadFileIcon, drawn `rect`'s size at its top-left corner.
  virtual void DrawIconHandle(std::uintptr_t icon, const Rect& rect) {}
};

// The cursor a list asks for over a point.
enum class Cursor { Default, Arrow, Hand };

// The pointer on a list whose rows its logic owns (the results list). Positions are in the
// list's client coordinates.
class ListHandler {
 public:
  virtual ~ListHandler() = default;
  // True lets the list's own handling of the press (selection) run.
  virtual bool OnListButtonDown(Point at) { return true; }
  // After the list's own handling of the release.
  virtual void OnListButtonUp(Point at) {}
  // After the list's own handling of the move: the cursor to show.
  virtual Cursor OnListMouseMove(Point at) { return Cursor::Default; }
  // True lets the list's own handling of a double click run.
  virtual bool OnListDoubleClick(Point at) { return true; }
  // The list's client area has a new size (WM_SIZE of the list).
  virtual void OnListSize(Size client) {}
};

// The state of an owner-drawn item, from the draw request.
struct DrawItem {
  int itemIndex = -1;  // list rows; -1 for buttons
  Rect rect;
  bool selected = false;  // a button: pressed
  bool focused = false;
  bool disabled = false;
  std::uintptr_t itemData = 0;
};

// How a control told its window about a user action.
enum class Notification {
  Clicked,           // a button, a check box, a radio button, a link
  SelectionChanged,  // a list, a drop-down list, a tab control
  DoubleClicked,     // a list row
};

enum class ShowMode {
  Hide,
  Normal,      // shown and activated
  NoActivate,  // shown without activating
  Restore,     // from minimised to normal
  Minimize,
};

// Message box kinds and answers, as the platform numbers them.
namespace message_box {
inline constexpr unsigned kOk = 0x0;
inline constexpr unsigned kOkCancel = 0x1;
inline constexpr unsigned kYesNo = 0x4;
inline constexpr unsigned kIconError = 0x10;
inline constexpr unsigned kIconQuestion = 0x20;
inline constexpr unsigned kIconWarning = 0x30;
inline constexpr unsigned kIconInformation = 0x40;
inline constexpr int kAnswerOk = 1;
inline constexpr int kAnswerCancel = 2;
inline constexpr int kAnswerYes = 6;
inline constexpr int kAnswerNo = 7;
}  // namespace message_box

// The tray icon of a window (the notification area).
struct TrayIcon {
  int id = 131;
  int iconId = 128;
  std::uint32_t callbackMessage = 513;
  Text tip;  // cut to 127 characters by the host
};

class UiHost;

// A window's logic. The host calls it on the UI thread.
class WindowHandler {
 public:
  virtual ~WindowHandler() = default;

  // The host is given before OnInit and stays valid until OnDestroy has returned.
  void AttachHost(UiHost* host) { host_ = host; }
  UiHost& Host() const { return *host_; }
  bool HasHost() const { return host_ != nullptr; }

  // The window and its controls exist (WM_INITDIALOG); not yet shown.
  virtual void OnInit() {}
  // A control's action; true when handled. kIdOk and kIdCancel that are not handled end the
  // dialog with that id.
  virtual bool OnCommand(ControlId id, Notification what) { return false; }
  virtual void OnTimer(int timerId) {}
  // Any other message (the program's own, WM_SYSCOMMAND, the tray callback, power notices);
  // true when handled, with `result` its answer. Unhandled messages get the default handling.
  virtual bool OnMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                         std::intptr_t& result) {
    return false;
  }
  // The caption button's close; true when handled (otherwise the dialog ends with kIdCancel).
  virtual bool OnClose() { return false; }
  // The client area's new size.
  virtual void OnSize(Size client) {}
  // Owner-drawn controls that have no ControlHandler of their own (list rows).
  virtual bool OnDrawItem(ControlId id, Canvas& canvas, const DrawItem& item) { return false; }
  // The height of an owner-drawn list row; 0 for the default.
  virtual int OnMeasureItem(ControlId id, int itemIndex, std::uintptr_t itemData) { return 0; }
  // The window is going away; the host is still valid.
  virtual void OnDestroy() {}

 private:
  UiHost* host_ = nullptr;
};

// A control whose drawing and pointer handling its logic owns (the skinned buttons).
class ControlHandler {
 public:
  virtual ~ControlHandler() = default;
  // Draws the control; the canvas already holds the control's background.
  virtual void OnDraw(Canvas& canvas, const DrawItem& item) = 0;
  // The pointer rested on the control / left it.
  virtual void OnHover() {}
  virtual void OnLeave() {}
  // The control's new size, in parent client coordinates.
  virtual void OnSize(const Rect& bounds) {}
  // Shown over the control while the pointer rests on it.
  virtual bool WantsHandCursor() const { return false; }
};

class UiHost {
 public:
  virtual ~UiHost() = default;

  // Controls. A link's text is its markup ("<a>" + text + "</a>").
  virtual void SetText(ControlId id, TextView text) = 0;
  virtual Text GetText(ControlId id) const = 0;
  // Shown without activating, or hidden.
  virtual void Show(ControlId id, bool shown) = 0;
  virtual bool IsShown(ControlId id) const = 0;
  virtual void Enable(ControlId id, bool enabled) = 0;
  virtual bool IsEnabled(ControlId id) const = 0;
  virtual void SetChecked(ControlId id, bool checked) = 0;
  virtual bool IsChecked(ControlId id) const = 0;
  // Bounds in the parent's client coordinates (kWindow: the window rectangle on the screen).
  virtual void SetBounds(ControlId id, const Rect& bounds) = 0;
  virtual Rect GetBounds(ControlId id) const = 0;
  // The window's client rectangle, in its client coordinates (left and top 0).
  virtual Rect ClientRect() const = 0;
  // The window rectangle in the window's client coordinates (left and top at or below 0: the
  // frame and the caption).
  virtual Rect WindowRectInClient() const { return ClientRect(); }
  virtual void SetFocus(ControlId id) = 0;
  virtual void Invalidate(ControlId id) = 0;
  // The width of `text` in the font of control `id` (kWindow: the window's font), in pixels.
  virtual int TextWidth(ControlId id, TextView text) const = 0;

  // Links: enabled means the window is enabled and link item 0 is enabled and visited.
  virtual void SetLinkEnabled(ControlId id, bool enabled) = 0;
  virtual bool IsLinkEnabled(ControlId id) const = 0;
  // Progress bars.
  virtual void SetProgressRange(ControlId id, int low, int high) = 0;
  virtual void SetProgress(ControlId id, int position) = 0;
  virtual int GetProgress(ControlId id) const = 0;
  // Static text and link colours (the dialog's background colour is SetBackgroundColor's).
  virtual void SetTextColor(ControlId id, ColorRef color) = 0;
  virtual void SetBackgroundColor(ColorRef color) = 0;

  // Lists, drop-down lists and tab controls: rows by index.
  virtual int AddItem(ControlId id, TextView text, std::uintptr_t itemData = 0) { return -1; }
  virtual void ClearItems(ControlId id) {}
  virtual int ItemCount(ControlId id) const { return 0; }
  virtual Text ItemText(ControlId id, int index) const { return {}; }
  virtual std::uintptr_t ItemData(ControlId id, int index) const { return 0; }
  virtual void SelectItem(ControlId id, int index) {}
  virtual int SelectedItem(ControlId id) const { return -1; }
  // A list's first visible row.
  virtual int TopItem(ControlId id) const { return 0; }
  virtual void SetTopItem(ControlId id, int index) {}

  // Owner drawing and pointer handling of a control (the handler outlives the window). The
  // control becomes owner-drawn.
  virtual void AttachControl(ControlId id, ControlHandler& handler) = 0;
  // The tooltip of a control: shown with `text` when active.
  virtual void SetToolTip(ControlId id, TextView text, bool active) = 0;

  // The window.
  virtual void ShowWindow(ShowMode mode) = 0;
  virtual bool IsVisible() const = 0;
  virtual bool IsMinimized() const = 0;
  virtual void BringToFront() = 0;
  virtual bool IsForeground() const = 0;
  // The big and small window icon, from the program's icon resource.
  virtual void SetIcon(int iconId) = 0;
  // Ends the dialog's loop with `result` (a modal dialog returns it).
  virtual void EndDialog(std::intptr_t result) = 0;

  // Timers of the window: armed again with the same id, a timer restarts.
  virtual void SetTimer(int timerId, int periodMs) = 0;
  virtual void KillTimer(int timerId) = 0;
  // Runs `task` on the UI thread soon, in posting order; callable from any thread. Tasks posted
  // after the window went away are dropped.
  virtual void Post(std::function<void()> task) = 0;

  // Other windows.
  virtual int ShowMessageBox(TextView text, TextView caption, unsigned kind) = 0;
  // Runs a modal dialog from template `templateId` owned by this window; its result.
  virtual std::intptr_t RunModal(int templateId, WindowHandler& handler) = 0;
  // Creates a modeless child window from template `templateId` inside control `parent` (kWindow:
  // this window), hidden; it goes away with the returned host.
  virtual std::unique_ptr<UiHost> CreateChild(int templateId, ControlId parent, WindowHandler& handler) {
    return nullptr;
  }

  // Opens a web address in the user's default browser; false when it could not.
  virtual bool OpenAddress(TextView url) = 0;

  // Images: a PNG file by its full path, and a PNG resource of the program; decoded into 32-bit
  // pixels with alpha, not yet premultiplied. Nullopt when missing or undecodable.
  virtual std::optional<Image> DecodeImageFile(TextView path) = 0;
  virtual std::optional<Image> DecodePngResource(int resourceId) = 0;
  // The full path of the program's executable file.
  virtual Text ModuleFileName() const = 0;

  // The tray icon of this window; results are not used.
  virtual bool AddTrayIcon(const TrayIcon& icon) { return false; }
  virtual bool RemoveTrayIcon(int id) { return false; }
  // The balloon of the tray icon (title cut to 63, text to 255 characters by the host).
  virtual bool ShowBalloon(int id, TextView title, TextView text) { return false; }
  // A pop-up menu at the pointer; the chosen command or 0. Items with command 0 are separators.
  struct MenuItem {
    std::uint32_t command = 0;
    Text text;
    bool enabled = true;
  };
  virtual std::uint32_t TrackPopupMenu(const std::vector<MenuItem>& items) { return 0; }
  // The same from the first submenu of the program's menu resource `menuId`: each of `items`
  // gives the text and state of the resource's entry with its command, and the resource's
  // entries that `items` leave out are removed. Hosts without the resource show `items`.
  virtual std::uint32_t TrackMenuResource(int menuId, const std::vector<MenuItem>& items) {
    return TrackPopupMenu(items);
  }

  // --- lists whose rows the logic draws (the results list) ---
  // The pointer on list `id` goes to `handler` (it outlives the window).
  virtual void AttachList(ControlId id, ListHandler& handler) {}
  // The row at a point of the list's client area, -1 for none; a row's rectangle there.
  virtual int ItemFromPoint(ControlId id, Point at) const { return -1; }
  virtual Rect ItemRect(ControlId id, int index) const { return {}; }
  // A point of control `id`'s client area on the screen.
  virtual Point ClientToScreen(ControlId id, Point at) const { return at; }
  // A pop-up menu with its top-left corner at `screen`; the chosen command or 0. Sends no
  // command to the window.
  virtual std::uint32_t TrackPopupMenuAt(Point screen, const std::vector<MenuItem>& items) {
    return TrackPopupMenu(items);
  }
  // Invalidates control `id` with erase and repaints it at once.
  virtual void RedrawNow(ControlId id) { Invalidate(id); }
  // The smallest size the user may give the window by its frame.
  virtual void SetMinTrackSize(Size size) {}
  // The large shell icon of the file at `path`, else the stock application icon (0 only where
  // the host has no icons); the caller destroys it.
  virtual std::uintptr_t LoadFileIcon(TextView path) { return 0; }
  virtual void DestroyFileIcon(std::uintptr_t icon) {}

  // Sends a message to the top-level window titled `title` and waits until it is handled;
  // false when there is no such window.
  virtual bool SendToWindow(TextView title, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    return false;
  }
};

}  // namespace vq::ui
