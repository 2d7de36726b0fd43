/*
 * Puts a dialog-template window behind a handler interface. The dialog procedure stores the host
 * in the window and turns messages into handler calls; in the other direction, the handler works
 * the window and its controls by id. Attached controls are subclassed and painted through a back
 * buffer, with their mouse events going to a handler of their own. Posted tasks wait in a locked
 * queue that a single window message drains on the window's thread. window_ is set at
 * WM_INITDIALOG and cleared at WM_NCDESTROY, so the host's window calls belong between the two.
 */
#include "platform/win32/ui/win32_ui_host.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/ui/win32_images.h"
#include "ui/window_state.h"

namespace vq::win32 {
namespace {

// Handle catches this number before OnMessage, so a handler's own messages must use other numbers.
constexpr UINT kRunPostedMessage = WM_APP + 0x51;

// The copy also supplies the terminating null that Win32 calls need and a view need not have.
std::wstring W(TextView text) { return std::wstring(text.begin(), text.end()); }
Text FromWide(const wchar_t* text, size_t length) {
  return Text(reinterpret_cast<const char16_t*>(text), length);
}

// One opener serves the whole program, so a replacement applies to every host. ShellExecuteW
// reports success as a value above 32.
std::function<bool(TextView)>& AddressOpener() {
  static std::function<bool(TextView)> opener = [](TextView url) {
    const std::wstring address = W(url);
    const auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    return result > 32;
  };
  return opener;
}

// The buffer starts zeroed, so a null control gives an empty name and matches none of the classes
// asked for.
std::wstring ClassOf(HWND control) {
  wchar_t name[64] = {};
  GetClassNameW(control, name, 63);
  return name;
}

bool IsClass(HWND control, const wchar_t* name) { return _wcsicmp(ClassOf(control).c_str(), name) == 0; }

ui::Rect FromRect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// Creation data handed to the dialog procedure.
struct Creation {
  class Win32UiHost* host;
};

}  // namespace

void Win32UiHost::SetAddressOpener(std::function<bool(TextView url)> opener) { AddressOpener() = std::move(opener); }

// Only a child's window is destroyed here; RunMainDialog destroys its own, and DialogBoxParamW
// does so for a modal one. DestroyWindow sends WM_DESTROY before it returns, so the handler must
// still be alive.
Win32UiHost::~Win32UiHost() {
  if (window_ && kind_ == Kind::Child) DestroyWindow(window_);
}

// Returns -1 if the window can't be created, otherwise result_, which EndDialog sets. The host
// lives in this stack frame, so its window must be gone before the function returns.
std::intptr_t Win32UiHost::RunMainDialog(int templateId, ui::WindowHandler& handler) {
  Win32UiHost host(handler, Kind::Main);
  HWND window = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId), nullptr, DialogProc,
                                   reinterpret_cast<LPARAM>(&host));
  if (!window) return -1;
  MSG msg;
  while (!host.ended_) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    // WM_QUIT ends the loop without EndDialog, so result_ keeps the value it had.
    if (got == 0) {
      host.ended_ = true;
      break;
    }
    if (got < 0) break;
    // Gives the dialog its Tab, arrow, Enter and Esc keys; a message taken here must not be
    // dispatched a second time.
    if (!IsDialogMessageW(window, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  // window_ is already null if the window was destroyed during the loop, as WM_NCDESTROY clears
  // it.
  if (host.window_) DestroyWindow(host.window_);
  return host.result_;
}

// Blocks until the dialog ends, with this window as its disabled owner. The return value is the
// one that EndDialog passes on to the system.
std::intptr_t Win32UiHost::RunModal(int templateId, ui::WindowHandler& handler) {
  Win32UiHost host(handler, Kind::Modal);
  return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId), window_, DialogProc,
                         reinterpret_cast<LPARAM>(&host));
}

// The caller owns the child window through the returned host; null means creation failed.
// WM_INITDIALOG is sent inside CreateDialogParamW, so OnInit has already run when the host is
// returned.
std::unique_ptr<ui::UiHost> Win32UiHost::CreateChild(int templateId, ui::ControlId parent, ui::WindowHandler& handler) {
  std::unique_ptr<Win32UiHost> host(new Win32UiHost(handler, Kind::Child));
  HWND owner = parent == ui::kWindow ? window_ : Item(parent);
  if (!CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId), owner, DialogProc,
                          reinterpret_cast<LPARAM>(host.get())))
    return nullptr;
  return host;
}

// Messages that come before WM_INITDIALOG, such as WM_SETFONT or the WM_MEASUREITEM of a
// fixed-height owner-drawn list, find no host and get the default handling.
INT_PTR CALLBACK Win32UiHost::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Win32UiHost* host = nullptr;
  if (message == WM_INITDIALOG) {
    host = reinterpret_cast<Win32UiHost*>(lParam);
    host->window_ = window;
    SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(host));
  } else {
    host = reinterpret_cast<Win32UiHost*>(GetWindowLongPtrW(window, DWLP_USER));
  }
  if (!host) return FALSE;
  const INT_PTR result = host->Handle(message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    // Post tests window_ under the same mutex, so from here on it drops tasks instead of posting
    // to a dead window. Tasks still queued are discarded without running.
    std::lock_guard lock(host->postMutex_);
    host->window_ = nullptr;
    host->tasks_.clear();
  }
  return result;
}

INT_PTR Win32UiHost::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      handler_.AttachHost(this);
      handler_.OnInit();
      return FALSE;  // the handler set the focus
    case WM_COMMAND: {
      const auto id = static_cast<ui::ControlId>(LOWORD(wParam));
      const UINT code = HIWORD(wParam);
      ui::Notification what = ui::Notification::Clicked;
      // lParam is the control's handle and is null for menus and accelerators, which therefore
      // stay Clicked whatever their code. From a control, other codes fall through to the last
      // branch: an edit box's EN_CHANGE (0x0300) is ignored.
      if (lParam && code == 1) what = ui::Notification::SelectionChanged;  // LBN_/CBN_SELCHANGE
      else if (lParam && code == 2 && !IsClass(reinterpret_cast<HWND>(lParam), L"Button"))
        what = ui::Notification::DoubleClicked;  // LBN_DBLCLK
      else if (lParam && code != BN_CLICKED)
        return FALSE;
      if (handler_.OnCommand(id, what)) return TRUE;
      // OK and Cancel, which Esc also sends, close the dialog only if the handler did not take the
      // command.
      if (id == IDOK || id == IDCANCEL) EndDialog(id);
      return TRUE;
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      const auto id = static_cast<ui::ControlId>(header->idFrom);
      if (header->code == NM_CLICK || header->code == NM_RETURN) {
        // Several common controls send NM_CLICK; only a link's counts as a command.
        if (IsClass(header->hwndFrom, WC_LINK)) handler_.OnCommand(id, ui::Notification::Clicked);
        return TRUE;
      }
      if (header->code == TCN_SELCHANGE) {
        handler_.OnCommand(id, ui::Notification::SelectionChanged);
        return TRUE;
      }
      return FALSE;
    }
    case WM_TIMER:
      handler_.OnTimer(static_cast<int>(wParam));
      return TRUE;
    case kRunPostedMessage:
      RunPosted();
      return TRUE;
    case WM_CLOSE:
      // A true result from OnClose means the handler dealt with the request, and the window stays
      // open unless the handler ended it.
      if (!handler_.OnClose()) EndDialog(IDCANCEL);
      return TRUE;
    case WM_SIZE:
      handler_.OnSize({LOWORD(lParam), HIWORD(lParam)});
      return FALSE;
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      // Attached controls draw through their own handler; the others, such as list items, go to
      // OnDrawItem.
      if (DrawAttached(item)) return TRUE;
      Win32Canvas canvas(item.hDC, fonts_);
      ui::DrawItem d;
      // itemID is unsigned; the (UINT)-1 sent for the focus of an empty list becomes index -1.
      d.itemIndex = static_cast<int>(item.itemID);
      d.rect = FromRect(item.rcItem);
      d.selected = (item.itemState & ODS_SELECTED) != 0;
      d.focused = (item.itemState & ODS_FOCUS) != 0;
      d.disabled = (item.itemState & ODS_DISABLED) != 0;
      d.itemData = item.itemData;
      return handler_.OnDrawItem(static_cast<ui::ControlId>(item.CtlID), canvas, d) ? TRUE : FALSE;
    }
    case WM_MEASUREITEM: {
      auto& item = *reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      const int height = handler_.OnMeasureItem(static_cast<ui::ControlId>(item.CtlID), static_cast<int>(item.itemID),
                                                item.itemData);
      // Zero or less means no answer, which leaves the height already in the structure.
      if (height <= 0) return FALSE;
      item.itemHeight = static_cast<UINT>(height);
      return TRUE;
    }
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      // Until SetBackgroundColor is called the system colours stay, and colours stored by
      // SetTextColor are not looked up.
      if (!hasBackground_) return FALSE;
      HDC dc = reinterpret_cast<HDC>(wParam);
      if (message != WM_CTLCOLORDLG) {
        // Otherwise the text would sit on boxes of the context's own background colour instead of
        // on the brush.
        SetBkMode(dc, TRANSPARENT);
        const auto id = static_cast<ui::ControlId>(GetDlgCtrlID(reinterpret_cast<HWND>(lParam)));
        auto color = textColors_.find(id);
        if (color != textColors_.end()) ::SetTextColor(dc, color->second);
      }
      return reinterpret_cast<INT_PTR>(background_.get());
    }
    case WM_PAINT:
      if (IsIconic(window_) && iconId_) {
        PaintMinimized();
        return TRUE;
      }
      return FALSE;
    case WM_QUERYDRAGICON:
      SetWindowLongPtrW(window_, DWLP_MSGRESULT, reinterpret_cast<LONG_PTR>(bigIcon_.get()));
      return TRUE;
    case WM_DESTROY:
      handler_.OnDestroy();
      return FALSE;
    default: {
      std::intptr_t result = 0;
      // The tray callback shares its number with a mouse message; the icon's id tells them apart.
      const bool tray = message == ui::kTrayCallbackMessage && trayIds_.count(static_cast<int>(wParam)) != 0;
      // System messages without a case above keep their default handling, apart from the three
      // named here and callbacks from known tray icons. Numbers from WM_USER up, registered
      // messages included, go to the handler.
      if (message < WM_USER && message != WM_SYSCOMMAND && message != WM_POWERBROADCAST && message != WM_NCPAINT &&
          !tray)
        return FALSE;
      if (!handler_.OnMessage(message, wParam, lParam, result)) return FALSE;
      // A dialog procedure's return value only says whether the message was handled; the sender
      // receives what is stored here.
      SetWindowLongPtrW(window_, DWLP_MSGRESULT, static_cast<LONG_PTR>(result));
      return TRUE;
    }
  }
}

void Win32UiHost::PaintMinimized() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window_, &ps);
  RECT client;
  GetClientRect(window_, &client);
  // Centres the icon, rounding the margin up: a 32-pixel icon in a 35-pixel client area starts at
  // (35 - 32 + 1) / 2 = 2.
  const int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
  ::DrawIcon(dc, (client.right - cx + 1) / 2, (client.bottom - cy + 1) / 2, bigIcon_.get());
  EndPaint(window_, &ps);
}

// Paints an attached control off screen and copies it over in one blit, so no half-drawn state
// shows. The handler draws in coordinates that start at 0,0 wherever rcItem lies. SetToolTip can
// create an entry without a handler, so that is tested too; false sends the item on to OnDrawItem.
bool Win32UiHost::DrawAttached(const DRAWITEMSTRUCT& item) {
  auto it = attached_.find(static_cast<ui::ControlId>(item.CtlID));
  if (it == attached_.end() || !it->second.handler) return false;
  Attached& a = it->second;
  const int width = item.rcItem.right - item.rcItem.left, height = item.rcItem.bottom - item.rcItem.top;
  if (!a.snapshot) {
    // The parent's background under the control, taken once.
    a.snapshot.reset(CreateCompatibleDC(item.hDC));
    // Made from item.hDC, because a new memory context holds a monochrome bitmap and one
    // compatible with it would be monochrome too.
    a.snapshotBitmap.reset(CreateCompatibleBitmap(item.hDC, width, height));
    SelectObject(a.snapshot.get(), a.snapshotBitmap.get());
    RECT r{0, 0, width, height};
    FillRect(a.snapshot.get(), &r, background_ ? static_cast<HBRUSH>(background_.get()) : GetSysColorBrush(COLOR_BTNFACE));
  }
  UniqueMemoryDc memory(CreateCompatibleDC(item.hDC));
  UniqueGdiObject bitmap(CreateCompatibleBitmap(item.hDC, width, height));
  {
    // The scope ends before bitmap and memory are destroyed, since GDI does not delete a bitmap
    // that is still selected into a context.
    Selected selected(memory.get(), bitmap.get());
    BitBlt(memory.get(), 0, 0, width, height, a.snapshot.get(), 0, 0, SRCCOPY);
    Win32Canvas canvas(memory.get(), fonts_);
    ui::DrawItem d;
    d.rect = {0, 0, width, height};
    d.selected = (item.itemState & ODS_SELECTED) != 0;
    d.focused = (item.itemState & ODS_FOCUS) != 0;
    d.disabled = (item.itemState & ODS_DISABLED) != 0;
    a.handler->OnDraw(canvas, d);
    BitBlt(item.hDC, item.rcItem.left, item.rcItem.top, width, height, memory.get(), 0, 0, SRCCOPY);
  }
  return true;
}

// Runs ahead of the control's own procedure, with the host in data and the control's id as
// subclass id. The handler needs no null test, as AttachControl sets it before subclassing.
LRESULT CALLBACK Win32UiHost::ControlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                          DWORD_PTR data) {
  auto* host = reinterpret_cast<Win32UiHost*>(data);
  auto it = host->attached_.find(static_cast<ui::ControlId>(id));
  if (it == host->attached_.end()) return DefSubclassProc(control, message, wParam, lParam);
  Attached& a = it->second;
  switch (message) {
    case WM_MOUSEMOVE:
      // Tracking is requested once per visit: the flag holds until WM_MOUSELEAVE, so OnHover comes
      // at most once, after the pointer has rested for 1 ms. If the request fails, the next move
      // tries again.
      if (!a.tracking) {
        TRACKMOUSEEVENT track{sizeof(track), TME_HOVER | TME_LEAVE, control, 1};
        a.tracking = TrackMouseEvent(&track) != FALSE;
      }
      break;
    case WM_MOUSEHOVER:
      a.handler->OnHover();
      return 0;
    case WM_MOUSELEAVE:
      a.tracking = false;
      a.handler->OnLeave();
      return 0;
    case WM_SETCURSOR:
      if (a.handler->WantsHandCursor()) {
        ::SetCursor(LoadCursorW(nullptr, IDC_HAND));
        // Returning here keeps the control's default handling from putting its own cursor back.
        return TRUE;
      }
      break;
    case WM_LBUTTONDBLCLK:
      // The second press of a double click is passed on as a plain press, so fast clicks each push
      // the control.
      return DefSubclassProc(control, WM_LBUTTONDOWN, wParam, lParam);
    case WM_ERASEBKGND:
      // DrawAttached covers the whole rectangle, so erasing first would only cause flicker.
      return TRUE;
    case WM_SIZE: {
      // The control takes in its new size first; the handler then gets the bounds in the parent's
      // client coordinates.
      const LRESULT r = DefSubclassProc(control, message, wParam, lParam);
      a.handler->OnSize(host->GetBounds(static_cast<ui::ControlId>(id)));
      return r;
    }
    case WM_NCDESTROY:
      // A subclass has to be removed before its window is gone; the message still goes on to the
      // control below.
      RemoveWindowSubclass(control, ControlProc, id);
      break;
    default:
      break;
  }
  return DefSubclassProc(control, message, wParam, lParam);
}

// Sends the control's drawing and mouse events to the handler, which is kept as a plain pointer
// and must outlive the control. Owner-draw style makes Windows send WM_DRAWITEM to the dialog,
// where DrawAttached picks it up. A second call for the same id swaps the handler and keeps one
// subclass; an unknown id is ignored.
void Win32UiHost::AttachControl(ui::ControlId id, ui::ControlHandler& handler) {
  HWND control = Item(id);
  if (!control) return;
  attached_[id].handler = &handler;
  LONG_PTR style = GetWindowLongPtrW(control, GWL_STYLE);
  if (IsClass(control, L"Button")) {
    // The type is a number in the low style bits, not a set of flags, so the old one is cleared
    // before the new one goes in.
    style = (style & ~static_cast<LONG_PTR>(BS_TYPEMASK)) | BS_OWNERDRAW;
  } else if (IsClass(control, L"Static")) {
    // Without the mask, SS_BITMAP (0x0E) combined with SS_OWNERDRAW (0x0D) would give 0x0F, a
    // different type.
    style = (style & ~static_cast<LONG_PTR>(SS_TYPEMASK)) | SS_OWNERDRAW;
  }
  SetWindowLongPtrW(control, GWL_STYLE, style);
  SetWindowSubclass(control, ControlProc, static_cast<UINT_PTR>(id), reinterpret_cast<DWORD_PTR>(this));
  InvalidateRect(control, nullptr, TRUE);
}

// Creates the tooltip window on the first active call and afterwards updates its text or switches
// it on and off. An inactive call leaves the old text in place. The entry made in attached_ may
// have no handler, which DrawAttached allows for.
void Win32UiHost::SetToolTip(ui::ControlId id, TextView text, bool active) {
  HWND control = Item(id);
  if (!control) return;
  Attached& a = attached_[id];
  if (!a.toolTip) {
    if (!active) return;  // created on first use
    a.toolTip.reset(CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, control, nullptr,
                                    GetModuleHandleW(nullptr), nullptr));
    if (!a.toolTip) return;
    // Kept off until the tool and its text are in place; the last line of the method switches it
    // on.
    SendMessageW(a.toolTip.get(), TTM_ACTIVATE, FALSE, 0);
    // Delays are in milliseconds: half a second before the tip shows, six seconds before it goes.
    SendMessageW(a.toolTip.get(), TTM_SETDELAYTIME, TTDT_INITIAL, 500);
    SendMessageW(a.toolTip.get(), TTM_SETDELAYTIME, TTDT_AUTOPOP, 6000);
    // Setting a maximum width also lets long text wrap onto several lines.
    SendMessageW(a.toolTip.get(), TTM_SETMAXTIPWIDTH, 0, 400);
  }
  std::wstring tip = W(text);
  TOOLINFOW info{};
  info.cbSize = sizeof(info);
  info.uFlags = TTF_SUBCLASS;  // the tooltip sees the button's mouse messages
  info.hwnd = control;
  // The control's handle and this id together name the tool, so later updates must use the same
  // pair.
  info.uId = 1;
  info.lpszText = tip.data();
  GetClientRect(control, &info.rect);
  // The flag stays false if adding fails, so the next call tries again.
  if (!a.toolAdded) {
    a.toolAdded = SendMessageW(a.toolTip.get(), TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)) != FALSE;
  }
  if (active) SendMessageW(a.toolTip.get(), TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
  if (a.toolAdded) SendMessageW(a.toolTip.get(), TTM_ACTIVATE, active ? TRUE : FALSE, 0);
}

// Finds direct children of this window only; an unknown id gives null.
HWND Win32UiHost::Item(ui::ControlId id) const { return id == ui::kWindow ? window_ : GetDlgItem(window_, id); }

void Win32UiHost::SetText(ui::ControlId id, TextView text) {
  const std::wstring wide = W(text);
  SetWindowTextW(Item(id), wide.c_str());
}

Text Win32UiHost::GetText(ui::ControlId id) const {
  HWND item = Item(id);
  const int length = GetWindowTextLengthW(item);
  // One extra place for the terminating null; a missing control has length 0 and gives empty text.
  std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1);
  const int got = GetWindowTextW(item, buffer.data(), length + 1);
  return FromWide(buffer.data(), static_cast<size_t>(got));
}

void Win32UiHost::Show(ui::ControlId id, bool shown) { ::ShowWindow(Item(id), shown ? SW_SHOWNA : SW_HIDE); }
bool Win32UiHost::IsShown(ui::ControlId id) const {
  // Reads the control's own style bit, so a shown control reports true even while the window
  // around it is hidden. IsVisible, by contrast, also depends on the parents.
  return (GetWindowLongPtrW(Item(id), GWL_STYLE) & WS_VISIBLE) != 0;
}
void Win32UiHost::Enable(ui::ControlId id, bool enabled) { EnableWindow(Item(id), enabled); }
bool Win32UiHost::IsEnabled(ui::ControlId id) const { return IsWindowEnabled(Item(id)) != FALSE; }
void Win32UiHost::SetChecked(ui::ControlId id, bool checked) {
  SendMessageW(Item(id), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}
bool Win32UiHost::IsChecked(ui::ControlId id) const {
  // The indeterminate state of a three-state box counts as not checked.
  return SendMessageW(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Win32UiHost::SetBounds(ui::ControlId id, const ui::Rect& b) {
  SetWindowPos(Item(id), nullptr, b.left, b.top, b.width(), b.height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

ui::Rect Win32UiHost::GetBounds(ui::ControlId id) const {
  HWND item = Item(id);
  RECT r;
  GetWindowRect(item, &r);
  // The rectangle is converted as two points, from the screen to the parent's client area: with
  // that area at (100, 40), a control at (110, 60) gets (10, 20). The window itself stays in
  // screen coordinates.
  if (id != ui::kWindow) MapWindowPoints(nullptr, GetParent(item), reinterpret_cast<POINT*>(&r), 2);
  return FromRect(r);
}

ui::Rect Win32UiHost::ClientRect() const {
  RECT r;
  GetClientRect(window_, &r);
  return FromRect(r);
}

// The frame lies outside the client area, so left and top are zero or negative: an 8-pixel border
// and a 31-pixel top give (-8, -31).
ui::Rect Win32UiHost::WindowRectInClient() const {
  RECT r;
  GetWindowRect(window_, &r);
  MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&r), 2);
  return FromRect(r);
}

void Win32UiHost::SetFocus(ui::ControlId id) {
  if (kind_ == Kind::Child) {
    ::SetFocus(Item(id));
  } else {
    // Unlike a plain focus call, this message also moves the default-button border. TRUE says that
    // wParam is a control's handle.
    SendMessageW(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(id)), TRUE);
  }
}

void Win32UiHost::Invalidate(ui::ControlId id) { InvalidateRect(Item(id), nullptr, TRUE); }

int Win32UiHost::TextWidth(ui::ControlId id, TextView text) const {
  HWND item = Item(id);
  WindowDc dc(item);
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(item, WM_GETFONT, 0, 0));
  // A control that was given no font falls back to the window's; if that is null too, the
  // context's default font is measured.
  if (!font) font = reinterpret_cast<HFONT>(SendMessageW(window_, WM_GETFONT, 0, 0));
  // Declared after dc, so the old font is selected back before the context is released.
  Selected selected(dc.get(), font);
  SIZE size{};
  GetTextExtentPoint32W(dc.get(), reinterpret_cast<const wchar_t*>(text.data()), static_cast<int>(text.size()), &size);
  return size.cx;
}

// Changes both the control and its first link, item 0; further links in the same text keep their
// state. IsLinkEnabled asks only the control.
void Win32UiHost::SetLinkEnabled(ui::ControlId id, bool enabled) {
  HWND link = Item(id);
  EnableWindow(link, enabled);
  LITEM item{};
  item.mask = LIF_ITEMINDEX | LIF_STATE;
  item.iLink = 0;
  item.stateMask = LIS_ENABLED | LIS_VISITED;
  // stateMask names both bits, so 0 clears them when disabling.
  item.state = enabled ? (LIS_ENABLED | LIS_VISITED) : 0;
  SendMessageW(link, LM_SETITEM, 0, reinterpret_cast<LPARAM>(&item));
}

bool Win32UiHost::IsLinkEnabled(ui::ControlId id) const { return IsEnabled(id); }

void Win32UiHost::SetProgressRange(ui::ControlId id, int low, int high) {
  // The 32-bit form of the message, so the limits are not cut to 16 bits.
  SendMessageW(Item(id), PBM_SETRANGE32, static_cast<WPARAM>(low), high);
}
void Win32UiHost::SetProgress(ui::ControlId id, int position) {
  SendMessageW(Item(id), PBM_SETPOS, static_cast<WPARAM>(position), 0);
}
int Win32UiHost::GetProgress(ui::ControlId id) const {
  return static_cast<int>(SendMessageW(Item(id), PBM_GETPOS, 0, 0));
}

// Only stores the colour; it is applied at the control's next WM_CTLCOLOR message, so a visible
// control needs an Invalidate.
void Win32UiHost::SetTextColor(ui::ControlId id, ui::ColorRef color) { textColors_[id] = color; }

void Win32UiHost::SetBackgroundColor(ui::ColorRef color) {
  backgroundColor_ = color;
  // The new brush is made first; reset then deletes the old one.
  background_.reset(CreateSolidBrush(color));  // one brush for the window's life
  hasBackground_ = true;
  if (window_) InvalidateRect(window_, nullptr, TRUE);
}

namespace {
bool IsCombo(HWND h) { return IsClass(h, L"ComboBox"); }
bool IsTab(HWND h) { return IsClass(h, WC_TABCONTROLW); }
}  // namespace

// Returns the new item's index, or a negative value on failure. In a sorted list the index need
// not be the last one.
int Win32UiHost::AddItem(ui::ControlId id, TextView text, std::uintptr_t itemData) {
  HWND h = Item(id);
  std::wstring wide = W(text);
  if (IsTab(h)) {
    TCITEMW item{};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = wide.data();
    item.lParam = static_cast<LPARAM>(itemData);
    // Inserting at the current count appends the tab.
    const int count = static_cast<int>(SendMessageW(h, TCM_GETITEMCOUNT, 0, 0));
    return static_cast<int>(SendMessageW(h, TCM_INSERTITEMW, count, reinterpret_cast<LPARAM>(&item)));
  }
  const bool combo = IsCombo(h);
  const LONG_PTR style = GetWindowLongPtrW(h, GWL_STYLE);
  // An owner-drawn list box without LBS_HASSTRINGS stores the message's lParam as the item's data,
  // so itemData is sent in place of the text, which is then not kept.
  const bool noStrings = !combo && (style & LBS_HASSTRINGS) == 0 && (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE));
  const auto index = SendMessageW(h, combo ? CB_ADDSTRING : LB_ADDSTRING, 0,
                                  noStrings ? static_cast<LPARAM>(itemData) : reinterpret_cast<LPARAM>(wide.c_str()));
  // Error codes are negative; skipping them avoids setting data on an item that does not exist.
  if (index >= 0 && !noStrings)
    SendMessageW(h, combo ? CB_SETITEMDATA : LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(itemData));
  return static_cast<int>(index);
}

void Win32UiHost::ClearItems(ui::ControlId id) {
  HWND h = Item(id);
  if (IsTab(h)) SendMessageW(h, TCM_DELETEALLITEMS, 0, 0);
  else SendMessageW(h, IsCombo(h) ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
}

int Win32UiHost::ItemCount(ui::ControlId id) const {
  HWND h = Item(id);
  if (IsTab(h)) return static_cast<int>(SendMessageW(h, TCM_GETITEMCOUNT, 0, 0));
  return static_cast<int>(SendMessageW(h, IsCombo(h) ? CB_GETCOUNT : LB_GETCOUNT, 0, 0));
}

Text Win32UiHost::ItemText(ui::ControlId id, int index) const {
  HWND h = Item(id);
  if (IsTab(h)) {
    wchar_t buffer[256] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = buffer;
    // The size includes the terminating null, so tab text is cut at 254 characters.
    item.cchTextMax = 255;
    SendMessageW(h, TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    return FromWide(buffer, wcslen(buffer));
  }
  const bool combo = IsCombo(h);
  const auto length = SendMessageW(h, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  // A bad index reports a negative length.
  if (length < 0) return {};
  std::vector<wchar_t> buffer(static_cast<size_t>(length) + 1);
  SendMessageW(h, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.data()));
  return FromWide(buffer.data(), wcslen(buffer.data()));
}

// A bad index gives 0 for a tab, and for a list or combo box the error value -1 with all bits set,
// which looks the same as stored data of that value.
std::uintptr_t Win32UiHost::ItemData(ui::ControlId id, int index) const {
  HWND h = Item(id);
  if (IsTab(h)) {
    TCITEMW item{};
    item.mask = TCIF_PARAM;
    SendMessageW(h, TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    return static_cast<std::uintptr_t>(item.lParam);
  }
  return static_cast<std::uintptr_t>(SendMessageW(h, IsCombo(h) ? CB_GETITEMDATA : LB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

// Index -1 clears the selection of a list or combo box. These messages send no selection
// notification, so the handler's OnCommand is not called.
void Win32UiHost::SelectItem(ui::ControlId id, int index) {
  HWND h = Item(id);
  if (IsTab(h)) SendMessageW(h, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
  else SendMessageW(h, IsCombo(h) ? CB_SETCURSEL : LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// Returns -1 when nothing is selected.
int Win32UiHost::SelectedItem(ui::ControlId id) const {
  HWND h = Item(id);
  if (IsTab(h)) return static_cast<int>(SendMessageW(h, TCM_GETCURSEL, 0, 0));
  return static_cast<int>(SendMessageW(h, IsCombo(h) ? CB_GETCURSEL : LB_GETCURSEL, 0, 0));
}

// This and SetTopItem use list box messages, so they apply to list boxes only.
int Win32UiHost::TopItem(ui::ControlId id) const { return static_cast<int>(SendMessageW(Item(id), LB_GETTOPINDEX, 0, 0)); }
void Win32UiHost::SetTopItem(ui::ControlId id, int index) {
  SendMessageW(Item(id), LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
}

void Win32UiHost::ShowWindow(ui::ShowMode mode) {
  // Indexed by the numeric value of ShowMode, so the entries must stay in the enumeration's order
  // and a new mode needs an entry.
  static const int commands[] = {SW_HIDE, SW_SHOWNORMAL, SW_SHOWNA, SW_RESTORE, SW_MINIMIZE};
  ::ShowWindow(window_, commands[static_cast<int>(mode)]);
}
bool Win32UiHost::IsVisible() const { return IsWindowVisible(window_) != FALSE; }
bool Win32UiHost::IsMinimized() const { return IsIconic(window_) != FALSE; }
void Win32UiHost::BringToFront() { SetForegroundWindow(window_); }
bool Win32UiHost::IsForeground() const { return GetForegroundWindow() == window_; }

void Win32UiHost::SetIcon(int iconId) {
  iconId_ = iconId;
  HINSTANCE module = GetModuleHandleW(nullptr);
  // WM_SETICON does not take ownership, so the host keeps both icons for as long as the window
  // uses them. The big one also serves PaintMinimized.
  bigIcon_.reset(static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(iconId), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0)));
  smallIcon_.reset(static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(iconId), IMAGE_ICON,
                                                 GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0)));
  SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_.get()));
  SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_.get()));
}

// A modal dialog ends through the system call. Otherwise the first result counts and later calls
// are ignored; RunMainDialog's loop sees ended_ and destroys the window, while a child's window
// stays until its host is destroyed.
void Win32UiHost::EndDialog(std::intptr_t result) {
  if (kind_ == Kind::Modal) {
    ::EndDialog(window_, result);
    return;
  }
  if (ended_) return;
  ended_ = true;
  result_ = result;
  // The loop tests ended_ only between messages and would otherwise sleep in GetMessageW.
  PostMessageW(window_, WM_NULL, 0, 0);  // wakes the loop
}

// With no callback given, ticks arrive as WM_TIMER and go to OnTimer; setting an id that is
// already running restarts it with the new period.
void Win32UiHost::SetTimer(int timerId, int periodMs) {
  ::SetTimer(window_, static_cast<UINT_PTR>(timerId), static_cast<UINT>(periodMs), nullptr);
}
void Win32UiHost::KillTimer(int timerId) { ::KillTimer(window_, static_cast<UINT_PTR>(timerId)); }

// Queues a task for the window's thread and may be called from other threads. Three calls in a row
// queue three tasks but post one message, and RunPosted runs them in order. Without a window the
// task is dropped.
void Win32UiHost::Post(std::function<void()> task) {
  std::lock_guard lock(postMutex_);
  if (!window_) return;
  tasks_.push_back(std::move(task));
  // If posting fails the flag stays false and the task stays queued, so the next Post tries the
  // message again.
  if (!postPending_) postPending_ = PostMessageW(window_, kRunPostedMessage, 0, 0) != FALSE;
}

void Win32UiHost::RunPosted() {
  std::deque<std::function<void()>> tasks;
  {
    std::lock_guard lock(postMutex_);
    // The queue is emptied and the flag cleared under one lock, and the tasks run after it is
    // released. A task can thus call Post itself; its new task waits for a new message.
    tasks.swap(tasks_);
    postPending_ = false;
  }
  for (auto& task : tasks) task();
}

int Win32UiHost::ShowMessageBox(TextView text, TextView caption, unsigned kind) {
  return MessageBoxW(window_, W(text).c_str(), W(caption).c_str(), kind);
}

bool Win32UiHost::OpenAddress(TextView url) { return AddressOpener()(url); }

std::optional<ui::Image> Win32UiHost::DecodeImageFile(TextView path) { return win32::DecodeImageFile(path); }
std::optional<ui::Image> Win32UiHost::DecodePngResource(int resourceId) { return win32::DecodePngResource(resourceId); }

Text Win32UiHost::ModuleFileName() const {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD got = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (got == 0) return {};
    // A result equal to the buffer size means the path was cut, so the buffer doubles, 260 to 520
    // to 1040, until the path fits.
    if (got < buffer.size()) return FromWide(buffer.data(), got);
    buffer.resize(buffer.size() * 2);  // longer than MAX_PATH
  }
}

namespace {
template <size_t N>
void CopyCut(wchar_t (&target)[N], TextView text, size_t max) {
  // Leaves room for the null whatever max is: 200 characters into szTip, an array of 128, with max
  // 127 copies 127 and ends at target[127].
  const size_t n = std::min({text.size(), max, N - 1});
  for (size_t i = 0; i < n; ++i) target[i] = static_cast<wchar_t>(text[i]);
  target[n] = 0;
}
}  // namespace

// Mouse events on the icon come back as callbackMessage with the icon's id in wParam.
bool Win32UiHost::AddTrayIcon(const ui::TrayIcon& icon) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = window_;
  data.uID = static_cast<UINT>(icon.id);
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = icon.callbackMessage;
  // LR_SHARED leaves the icon with the system, so nobody has to destroy it.
  data.hIcon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(icon.iconId), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  CopyCut(data.szTip, icon.tip, 127);
  // Handle passes on the tray callback only for ids in this set; inserting before the add means
  // the first event is already recognised.
  trayIds_.insert(icon.id);
  return Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
}

// The shell knows an icon by window and id together, so this must be called on the host that added
// it.
bool Win32UiHost::RemoveTrayIcon(int id) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = window_;
  data.uID = static_cast<UINT>(id);
  return Shell_NotifyIconW(NIM_DELETE, &data) != FALSE;
}

bool Win32UiHost::ShowBalloon(int id, TextView title, TextView text) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = window_;
  data.uID = static_cast<UINT>(id);
  // Only the balloon fields are marked valid, so the icon, tip and callback stay as they were. The
  // icon must have been added before.
  data.uFlags = NIF_INFO;
  data.dwInfoFlags = NIIF_INFO;
  data.uTimeout = 30;
  CopyCut(data.szInfoTitle, title, 63);
  CopyCut(data.szInfo, text, 255);
  return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

namespace {
// The menu at the pointer, tracking the right button, owned by `window`; the chosen command.
std::uint32_t TrackAtCursor(HMENU menu, HWND window) {
  POINT at;
  GetCursorPos(&at);
  // The menu closes on a click elsewhere only if its owner is the foreground window.
  SetForegroundWindow(window);
  // TPM_RETURNCMD returns the choice instead of sending WM_COMMAND; 0 means nothing was chosen.
  return static_cast<std::uint32_t>(
      ::TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y, 0, window, nullptr));
}
}  // namespace

// Builds the menu from the items, shows it and waits for a choice. Command 0 marks a separator,
// which fits with 0 being the result when nothing is chosen.
std::uint32_t Win32UiHost::TrackPopupMenu(const std::vector<MenuItem>& items) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return 0;
  for (const auto& item : items) {
    if (item.command == 0) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenuW(menu, MF_STRING | (item.enabled ? MF_ENABLED : MF_GRAYED), item.command, W(item.text).c_str());
    }
  }
  const std::uint32_t command = TrackAtCursor(menu, window_);
  DestroyMenu(menu);
  return command;
}

// Shows the resource's first submenu, cut down to the commands in items and using their text and
// enabled state. Items that the resource lacks are not added. If the resource can't be loaded, the
// menu is built from items alone.
std::uint32_t Win32UiHost::TrackMenuResource(int menuId, const std::vector<MenuItem>& items) {
  HMENU resource = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(menuId));
  if (!resource) return TrackPopupMenu(items);
  HMENU menu = GetSubMenu(resource, 0);
  // Goes from the bottom up because a deletion shifts later positions: removing 3 turns 4 into 3,
  // which has already been visited. A missing submenu starts at -1 and skips the loop.
  for (int position = menu ? GetMenuItemCount(menu) - 1 : -1; position >= 0; --position) {
    const UINT command = GetMenuItemID(menu, position);
    if (command == 0 || command == static_cast<UINT>(-1)) continue;  // separators and submenus
    auto item = std::find_if(items.begin(), items.end(), [&](const MenuItem& i) { return i.command == command; });
    if (item == items.end()) {
      DeleteMenu(menu, position, MF_BYPOSITION);
      continue;
    }
    const std::wstring text = W(item->text);
    ModifyMenuW(menu, position, MF_BYPOSITION | MF_STRING | (item->enabled ? MF_ENABLED : MF_GRAYED), command,
                text.c_str());
  }
  const std::uint32_t command = menu ? TrackAtCursor(menu, window_) : 0;
  // Destroying the loaded menu also destroys the submenu shown, so it has to wait until tracking
  // is over.
  DestroyMenu(resource);
  return command;
}

}  // namespace vq::win32
