// Drives the program's windows from outside, as a user would, for the tests and screenshots
// under Wine: waits for a window by title, clicks controls, presses the results list's badge,
// picks a pop-up menu item, switches tabs and drop-downs, and saves a window (with any pop-up
// menu over it) as a PNG.
//
//   window_driver wait TITLE [SECONDS]           a visible top-level window titled TITLE
//   window_driver gone TITLE [SECONDS]           until no such window is left
//   window_driver click TITLE ID                 a button (BM_CLICK) of the window or its pages
//   window_driver badge TITLE ROW                press and release in row ROW's badge of list 1041
//   window_driver menu ITEM                      picks item ITEM (1-based) of the open pop-up menu
//   window_driver tab TITLE INDEX                selects a tab of tab control 1015
//   window_driver select TITLE ID INDEX          selects an item of a drop-down list
//   window_driver shot TITLE FILE.png            the window and any pop-up menu over it
//   window_driver close TITLE                    WM_CLOSE
// Exit status 0 when done, 1 when the window or control was not found in time.
#include <windows.h>
#include <commctrl.h>
#include <objidl.h>
#include <gdiplus.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

HWND FindTopLevel(const std::wstring& title) {
  HWND window = FindWindowW(nullptr, title.c_str());
  return window && IsWindowVisible(window) ? window : nullptr;
}

HWND WaitFor(const std::wstring& title, int seconds) {
  for (int i = 0; i < seconds * 10; ++i) {
    if (HWND w = FindTopLevel(title)) return w;
    Sleep(100);
  }
  return nullptr;
}

struct Search {
  int id;
  HWND found = nullptr;
};

BOOL CALLBACK FindChild(HWND child, LPARAM data) {
  auto* s = reinterpret_cast<Search*>(data);
  if (GetDlgCtrlID(child) == s->id && IsWindowVisible(child)) {
    s->found = child;
    return FALSE;
  }
  return TRUE;
}

// A control by id anywhere below the window (the settings pages are children of the tab control).
HWND Control(HWND window, int id) {
  Search s{id};
  EnumChildWindows(window, FindChild, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

HWND PopupMenuWindow() { return FindWindowW(L"#32768", nullptr); }

// The window's rectangle, grown by a pop-up menu that is open over it.
RECT ShotRect(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  if (HWND menu = PopupMenuWindow(); menu && IsWindowVisible(menu)) {
    RECT m;
    GetWindowRect(menu, &m);
    UnionRect(&r, &r, &m);
  }
  return r;
}

bool SavePng(HBITMAP bitmap, const std::wstring& file) {
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return false;
  bool saved = false;
  {
    Gdiplus::Bitmap image(bitmap, nullptr);
    // The PNG encoder's class id.
    const CLSID png = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
    saved = image.Save(file.c_str(), &png, nullptr) == Gdiplus::Ok;
  }
  Gdiplus::GdiplusShutdown(token);
  return saved;
}

bool Shot(HWND window, const std::wstring& file) {
  SetForegroundWindow(window);
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Sleep(400);
  const RECT r = ShotRect(window);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, r.right - r.left, r.bottom - r.top);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, r.right - r.left, r.bottom - r.top, screen, r.left, r.top, SRCCOPY);
  SelectObject(memory, old);
  const bool saved = SavePng(bitmap, file);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return saved;
}

// Press and release inside the badge of a row: the badge is 25 to 150 pixels from the list's
// right edge and 14 to 39 pixels below the row's top.
bool PressBadge(HWND window, int row) {
  HWND list = Control(window, 1041);
  if (!list) return false;
  RECT item, client;
  if (SendMessageW(list, LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&item)) == LB_ERR) return false;
  GetClientRect(list, &client);
  const int x = client.right - 90, y = item.top + 26;
  PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  PostMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  return true;
}

bool PickMenuItem(int item) {
  HWND menu = nullptr;
  for (int i = 0; i < 50 && !(menu = PopupMenuWindow()); ++i) Sleep(100);
  if (!menu) return false;
  for (int i = 0; i < item; ++i) {
    PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
    Sleep(50);
  }
  PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
  return true;
}

int Usage() {
  std::fputs("usage: window_driver wait|gone|click|badge|menu|tab|select|shot|close ...\n", stderr);
  return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return Usage();
  const std::wstring verb = argv[1];
  if (verb == L"menu") return PickMenuItem(_wtoi(argv[2])) ? 0 : 1;
  const std::wstring title = argv[2];
  if (verb == L"wait") return WaitFor(title, argc > 3 ? _wtoi(argv[3]) : 30) ? 0 : 1;
  if (verb == L"gone") {
    const int seconds = argc > 3 ? _wtoi(argv[3]) : 30;
    for (int i = 0; i < seconds * 10; ++i) {
      if (!FindWindowW(nullptr, title.c_str())) return 0;
      Sleep(100);
    }
    return 1;
  }
  HWND window = WaitFor(title, 30);
  if (!window) {
    std::fwprintf(stderr, L"window_driver: no window \"%ls\"\n", title.c_str());
    return 1;
  }
  if (verb == L"click" && argc > 3) {
    HWND button = Control(window, _wtoi(argv[3]));
    if (!button) return 1;
    PostMessageW(button, BM_CLICK, 0, 0);
    return 0;
  }
  if (verb == L"badge" && argc > 3) return PressBadge(window, _wtoi(argv[3])) ? 0 : 1;
  if (verb == L"tab" && argc > 3) {
    HWND tabs = Control(window, 1015);
    if (!tabs) return 1;
    const int index = _wtoi(argv[3]);
    SendMessageW(tabs, TCM_SETCURSEL, index, 0);
    NMHDR change{tabs, 1015, static_cast<UINT>(TCN_SELCHANGE)};
    SendMessageW(window, WM_NOTIFY, 1015, reinterpret_cast<LPARAM>(&change));
    return 0;
  }
  if (verb == L"select" && argc > 4) {
    HWND combo = Control(window, _wtoi(argv[3]));
    if (!combo) return 1;
    SendMessageW(combo, CB_SETCURSEL, _wtoi(argv[4]), 0);
    SendMessageW(GetParent(combo), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(combo));
    return 0;
  }
  if (verb == L"shot" && argc > 3) return Shot(window, argv[3]) ? 0 : 1;
  if (verb == L"close") {
    PostMessageW(window, WM_CLOSE, 0, 0);
    return 0;
  }
  return Usage();
}
