// Drives the main window of a running Vel Quist.exe from outside, as a user would, for the
// real-window test and the screenshots: finds it by its title, reads its controls, presses its
// buttons, waits for texts, saves pictures of it, and reads what the program stored.
//
//   window_driver.exe --title TITLE STEP...
//   window_driver.exe --catalog LANG_DIR --title-id 4000006 STEP...   (the title in the chosen language)
//
// Steps (run in order; the first that fails ends the program with status 1):
//   wait-window MS            the window exists and is visible
//   wait-window-hidden MS     the window exists and is hidden
//   click ID                  presses button ID
//   mouse-click ID            clicks the middle of control ID with the mouse (links)
//   wait-text ID TEXT MS      control ID's text contains TEXT
//   wait-shown ID MS / wait-hidden ID MS
//   wait-change ID MS         control ID's text changes from what it is now
//   expect-text ID TEXT       control ID's text is exactly TEXT
//   expect-shown ID / expect-hidden ID
//   expect-store NAME VALUE   the "\\Velquist" value NAME reads VALUE (numbers in decimal)
//   expect-store-prefix NAME VALUE   ... starts with VALUE
//   print ID                  writes the control's text and visibility
//   shot FILE                 saves a PNG picture of the window
//   send MESSAGE              sends the window a message (wParam and lParam 0)
//   close                     closes the window by its caption button
//   wait-gone MS              the window has gone
//   sleep MS
//   set-store NAME VALUE      stores a "\\Velquist" value (before a start)
//   wait-store-change NAME MS the "\\Velquist" value NAME changes from what it is now
// Steps for the tray:
//   expect-tray / expect-no-tray   the window's tray icon 131 is there / is not
//   wait-tray MS              the tray icon is there
//   tray-menu                 the right button on the tray icon: its menu opens
//   balloon-click             a click on the tray icon's balloon
//   shot-screen FILE          saves a PNG picture of the whole screen
// Steps for the results window and the settings dialog (controls are also found on the pages):
//   press ID                  clicks control ID as the pointer does (a check box toggles)
//   badge ROW                 presses and releases inside row ROW's badge of the results list 1041
//   menu ITEM                 picks item ITEM (from 1) of the pop-up menu that is open
//   menu-close                closes the pop-up menu that is open without a choice
//   tab INDEX                 selects tab INDEX of the tab control 1015
//   select ID INDEX           selects item INDEX of drop-down list ID
//   expect-checked ID 0|1     check box or radio button ID is clear / checked
//   expect-selected ID TEXT   drop-down list ID shows TEXT
//   top ID INDEX              scrolls list ID so that row INDEX is its first visible row
//   expect-rows ID N          list ID has N rows
// A shot also shows a pop-up menu that is open over the window.
#include <windows.h>
#include <commctrl.h>
#include <objidl.h>
#include <shellapi.h>
#include <gdiplus.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include <filesystem>

#include "base/utf.h"
#include "outside/string_catalog.h"
#include "platform/platform.h"
#include "platform/setting_store.h"
#include "settings/settings_keys.h"

namespace {

std::wstring g_title;

// How long a menu or a tab takes to answer a key or a click: seconds on a loaded machine.
constexpr int kMenuMs = 30000;

HWND MainWindow() { return FindWindowW(nullptr, g_title.c_str()); }

std::wstring TextOf(HWND window) {
  std::vector<wchar_t> buffer(4096);
  const int n = GetWindowTextW(window, buffer.data(), static_cast<int>(buffer.size()));
  return std::wstring(buffer.data(), n > 0 ? n : 0);
}

std::string Narrow(const std::wstring& text) {
  return vq::Utf16ToUtf8(vq::TextView(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}
std::wstring Wide(const char* utf8) {
  const vq::Text t = vq::Utf8ToUtf16(utf8);
  return std::wstring(t.begin(), t.end());
}

template <typename Done>
bool WaitFor(int ms, Done done) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (done()) return true;
    if (static_cast<int>(GetTickCount() - start) > ms) return false;
    Sleep(50);
  }
}

std::string Within(int ms) { return " " + std::to_string(ms) + " ms"; }

// Returns once the window's thread has finished what it was doing and takes messages again (a
// state seen by polling may be the first of several that one handler sets), or after a minute.
void Settle() {
  if (HWND window = MainWindow()) SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 60000, nullptr);
}

struct ControlSearch {
  int id;
  HWND found = nullptr;
};

BOOL CALLBACK FindVisibleControl(HWND child, LPARAM data) {
  auto* search = reinterpret_cast<ControlSearch*>(data);
  if (GetDlgCtrlID(child) != search->id || !IsWindowVisible(child)) return TRUE;
  search->found = child;
  return FALSE;
}

// The window's own control, else a shown one of that id on a page inside it.
HWND Control(int id) {
  HWND window = MainWindow();
  if (!window) return nullptr;
  if (HWND own = GetDlgItem(window, id)) return own;
  ControlSearch search{id};
  EnumChildWindows(window, FindVisibleControl, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND OpenPopupMenu() {
  HWND menu = FindWindowW(L"#32768", nullptr);
  return menu && IsWindowVisible(menu) ? menu : nullptr;
}

bool Shown(int id) {
  HWND c = Control(id);
  return c && IsWindowVisible(c);
}

bool SaveScreenPng(RECT r, const wchar_t* file);

bool SavePng(HWND window, const wchar_t* file) {
  RECT r;
  GetWindowRect(window, &r);
  if (HWND menu = OpenPopupMenu()) {
    RECT m;
    GetWindowRect(menu, &m);
    UnionRect(&r, &r, &m);
  }
  return SaveScreenPng(r, file);
}

// The window's tray icon exists: a change of nothing succeeds only for an icon that is there.
bool HasTrayIcon() {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = MainWindow();
  data.uID = 131;
  return data.hWnd && Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

bool SaveScreenPng(RECT r, const wchar_t* file) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  SelectObject(memory, old);
  bool saved = false;
  Gdiplus::GpBitmap* image = nullptr;
  if (Gdiplus::DllExports::GdipCreateBitmapFromHBITMAP(bitmap, nullptr, &image) == Gdiplus::Ok) {
    const CLSID png = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
    saved = Gdiplus::DllExports::GdipSaveImageToFile(image, file, &png, nullptr) == Gdiplus::Ok;
    Gdiplus::DllExports::GdipDisposeImage(image);
  }
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return saved;
}

vq::Text StoredText(const char* name) {
  const vq::Text n = vq::Utf8ToUtf16(name);
  for (const auto* known : {&vq::settings::kNeedUpdateCount, &vq::settings::kNeedUpdateBetaCount,
                            &vq::settings::kIsFirst, &vq::settings::kVelquistUrl, &vq::settings::kNeedUpdateTime}) {
    if (known->name != n) continue;
    if (known->type == vq::settings::ValueType::Text) return vq::settings::ReadText(*known).value_or(u"(missing)");
    if (known->type == vq::settings::ValueType::Number64) {
      auto v = vq::settings::ReadNumber64(*known);
      return v ? vq::ToText(static_cast<long long>(*v)) : u"(missing)";
    }
    auto v = vq::settings::ReadNumber32(*known);
    return v ? vq::ToText(*v) : u"(missing)";
  }
  return u"(unknown value)";
}

int Fail(const std::string& what) {
  std::fprintf(stderr, "window_driver: %s\n", what.c_str());
  if (HWND window = MainWindow()) {
    for (int id : {1005, 1008, 1000, 1001, 1046, 1014}) {
      HWND c = GetDlgItem(window, id);
      std::fprintf(stderr, "  %d %s \"%s\"\n", id, c && IsWindowVisible(c) ? "shown " : "hidden", Narrow(TextOf(c)).c_str());
    }
  } else {
    std::fprintf(stderr, "  (no window titled \"%s\")\n", Narrow(g_title).c_str());
    // What is there instead, so a failure far away still says which window was up.
    EnumWindows(
        [](HWND w, LPARAM) -> BOOL {
          const std::wstring title = TextOf(w);
          if (!title.empty())
            std::fprintf(stderr, "  window \"%s\" %s\n", Narrow(title).c_str(), IsWindowVisible(w) ? "shown" : "hidden");
          return TRUE;
        },
        0);
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  vq::Platform platform;
  platform.settingStore = &vq::NativeSettingStore();
  platform.clock = &vq::SystemClock();
  vq::InstallPlatform(platform);
  Gdiplus::GdiplusStartupInput input;
  ULONG_PTR token = 0;
  Gdiplus::GdiplusStartup(&token, &input, nullptr);

  // The arguments as UTF-8 from the wide command line (the narrow argv holds the ANSI code page,
  // which cannot carry a Chinese window title).
  std::vector<std::string> args;
  int count = 0;
  if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
    for (int k = 1; k < count; ++k)
      args.push_back(Narrow(wide[k]));
    LocalFree(wide);
  }
  size_t i = 0;
  auto next = [&]() -> std::string { return i < args.size() ? args[i++] : std::string(); };
  while (i < args.size()) {
    const std::string step = next();
    if (step == "--title") {
      g_title = Wide(next().c_str());
    } else if (step == "--catalog") {
      const std::string folder = next();
      if (!vq::LoadCatalog(std::filesystem::path(Wide(folder.c_str())))) return Fail("no catalog in \"" + folder + "\"");
    } else if (step == "--title-id") {
      const vq::Text title = vq::GetText(vq::Utf8ToUtf16(next()));
      g_title.assign(title.begin(), title.end());
    } else if (step == "wait-window") {
      const int ms = std::stoi(next());
      if (!WaitFor(ms, [] { return MainWindow() && IsWindowVisible(MainWindow()); }))
        return Fail("no window shown within" + Within(ms));
      Settle();
      Sleep(300);  // let it paint
    } else if (step == "wait-window-hidden") {
      const int ms = std::stoi(next());
      if (!WaitFor(ms, [] { return MainWindow() && !IsWindowVisible(MainWindow()); }))
        return Fail("the window was not hidden within" + Within(ms));
    } else if (step == "click") {
      const int id = std::stoi(next());
      HWND c = Control(id);
      if (!c) return Fail("no control " + std::to_string(id));
      PostMessageW(MainWindow(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(c));
      Sleep(100);
    } else if (step == "mouse-click") {
      const int id = std::stoi(next());
      HWND c = Control(id);
      if (!c || !IsWindowVisible(c)) return Fail("no visible control " + std::to_string(id));
      SendMessageW(MainWindow(), WM_SYSCOMMAND, 19, 0);  // in front, so the click lands on it
      RECT r;
      GetWindowRect(c, &r);
      const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
      SetCursorPos(x, y);
      Sleep(100);
      // Each event carries the point, so a loaded display cannot deliver the press elsewhere.
      INPUT input[3] = {};
      for (INPUT& event : input) {
        event.type = INPUT_MOUSE;
        event.mi.dx = MulDiv(x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
        event.mi.dy = MulDiv(y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
        event.mi.dwFlags = MOUSEEVENTF_ABSOLUTE;
      }
      input[0].mi.dwFlags |= MOUSEEVENTF_MOVE;
      input[1].mi.dwFlags |= MOUSEEVENTF_LEFTDOWN;
      input[2].mi.dwFlags |= MOUSEEVENTF_LEFTUP;
      SendInput(3, input, sizeof(INPUT));
      Sleep(300);
    } else if (step == "wait-text") {
      const int id = std::stoi(next());
      const std::wstring text = Wide(next().c_str());
      const int ms = std::stoi(next());
      if (!WaitFor(ms, [&] { return TextOf(Control(id)).find(text) != std::wstring::npos; }))
        return Fail("control " + std::to_string(id) + " did not show \"" + Narrow(text) + "\" within" + Within(ms));
    } else if (step == "wait-shown" || step == "wait-hidden") {
      const int id = std::stoi(next());
      const int ms = std::stoi(next());
      const bool want = step == "wait-shown";
      if (!WaitFor(ms, [&] { return Shown(id) == want; }))
        return Fail(step + " " + std::to_string(id) + ": not so within" + Within(ms));
      Settle();
      Sleep(200);
    } else if (step == "wait-change") {
      const int id = std::stoi(next());
      const int ms = std::stoi(next());
      const std::wstring before = TextOf(Control(id));
      if (!WaitFor(ms, [&] { return TextOf(Control(id)) != before; }))
        return Fail("control " + std::to_string(id) + " kept \"" + Narrow(before) + "\" for" + Within(ms));
    } else if (step == "expect-text") {
      const int id = std::stoi(next());
      const std::wstring text = Wide(next().c_str());
      if (TextOf(Control(id)) != text)
        return Fail("control " + std::to_string(id) + " reads \"" + Narrow(TextOf(Control(id))) + "\", not \"" +
                    Narrow(text) + "\"");
    } else if (step == "expect-shown" || step == "expect-hidden") {
      const int id = std::stoi(next());
      if (Shown(id) != (step == "expect-shown")) return Fail(step + " " + std::to_string(id));
    } else if (step == "expect-store" || step == "expect-store-prefix") {
      const std::string name = next();
      const vq::Text want = vq::Utf8ToUtf16(next());
      const vq::Text got = StoredText(name.c_str());
      const bool ok = step == "expect-store" ? got == want : got.compare(0, want.size(), want) == 0;
      if (!ok) return Fail("stored " + name + " is \"" + vq::Utf16ToUtf8(got) + "\", not \"" + vq::Utf16ToUtf8(want) + "\"");
    } else if (step == "set-store") {
      const std::string name = next();
      const vq::Text value = vq::Utf8ToUtf16(next());
      if (name == "ServiceUrl") vq::settings::WriteText(vq::settings::kServiceUrl, value);
      else if (name == "IsExit") vq::settings::WriteText(vq::settings::kIsExit, value);
      else if (name == "NeedUpdateTime")
        vq::settings::WriteNumber64(vq::settings::kNeedUpdateTime, std::stoull(vq::Utf16ToUtf8(value)));
      else return Fail("cannot store " + name);
    } else if (step == "wait-store-change") {
      const std::string name = next();
      const int ms = std::stoi(next());
      const vq::Text before = StoredText(name.c_str());
      if (!WaitFor(ms, [&] { return StoredText(name.c_str()) != before; }))
        return Fail("stored " + name + " kept \"" + vq::Utf16ToUtf8(before) + "\" for" + Within(ms));
    } else if (step == "expect-tray" || step == "expect-no-tray") {
      if (HasTrayIcon() != (step == "expect-tray")) return Fail(step);
    } else if (step == "wait-tray") {
      const int ms = std::stoi(next());
      if (!WaitFor(ms, HasTrayIcon)) return Fail("no tray icon within" + Within(ms));
    } else if (step == "tray-menu") {
      if (!MainWindow()) return Fail("no window");
      PostMessageW(MainWindow(), 513, 131, WM_RBUTTONDOWN);
      if (!WaitFor(kMenuMs, [] { return OpenPopupMenu() != nullptr; }))
        return Fail("the tray menu did not open within" + Within(kMenuMs));
      Sleep(300);
    } else if (step == "balloon-click") {
      if (!MainWindow()) return Fail("no window");
      PostMessageW(MainWindow(), 513, 131, NIN_BALLOONUSERCLICK);
      Sleep(200);
    } else if (step == "shot-screen") {
      const std::string file = next();
      RECT r{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
      if (!SaveScreenPng(r, Wide(file.c_str()).c_str())) return Fail("could not save " + file);
    } else if (step == "print") {
      const int id = std::stoi(next());
      std::printf("%d %s \"%s\"\n", id, Shown(id) ? "shown" : "hidden", Narrow(TextOf(id ? Control(id) : MainWindow())).c_str());
    } else if (step == "shot") {
      const std::string file = next();
      HWND window = MainWindow();
      if (!window) return Fail("no window to picture");
      // The program's own show-and-activate command, so the caption is drawn active.
      SendMessageW(window, WM_SYSCOMMAND, 19, 0);
      Sleep(150);
      if (!SavePng(window, Wide(file.c_str()).c_str())) return Fail("could not save " + file);
    } else if (step == "send") {
      const UINT message = static_cast<UINT>(std::stoul(next()));
      if (!MainWindow()) return Fail("no window");
      SendMessageW(MainWindow(), message, 0, 0);
    } else if (step == "close") {
      if (!MainWindow()) return Fail("no window");
      PostMessageW(MainWindow(), WM_CLOSE, 0, 0);
    } else if (step == "wait-gone") {
      const int ms = std::stoi(next());
      if (!WaitFor(ms, [] { return MainWindow() == nullptr; })) return Fail("the window stayed for" + Within(ms));
    } else if (step == "press") {
      const int id = std::stoi(next());
      HWND c = Control(id);
      if (!c) return Fail("no control to press");
      // Sent, so the next step sees the box as the press left it (its thread answers a message
      // sent after a posted one before it has handled the posted one).
      DWORD_PTR result = 0;
      if (!SendMessageTimeoutW(c, BM_CLICK, 0, 0, SMTO_NORMAL, 60000, &result))
        return Fail("control " + std::to_string(id) + " did not take the press within 60 s");
    } else if (step == "badge") {
      const int row = std::stoi(next());
      HWND list = Control(1041);
      RECT item, client;
      if (!list || SendMessageW(list, LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&item)) == LB_ERR)
        return Fail("no results row " + std::to_string(row));
      GetClientRect(list, &client);
      // Inside the badge: 25 to 150 pixels left of the list's right edge, 14 to 39 below the row's top.
      const LPARAM at = MAKELPARAM(client.right - 90, item.top + 26);
      PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
      PostMessageW(list, WM_LBUTTONUP, 0, at);
      if (!WaitFor(kMenuMs, [] { return OpenPopupMenu() != nullptr; }))
        return Fail("the badge menu did not open within" + Within(kMenuMs));
      Sleep(300);
    } else if (step == "menu") {
      const int item = std::stoi(next());
      HWND menu = OpenPopupMenu();
      if (!menu) return Fail("no pop-up menu is open");
      for (int k = 0; k < item; ++k) PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
      PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
      if (!WaitFor(kMenuMs, [] { return OpenPopupMenu() == nullptr; })) return Fail("the pop-up menu stayed for" + Within(kMenuMs));
      Sleep(300);
    } else if (step == "menu-close") {
      HWND menu = OpenPopupMenu();
      if (!menu) return Fail("no pop-up menu is open");
      PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
      if (!WaitFor(kMenuMs, [] { return OpenPopupMenu() == nullptr; })) return Fail("the pop-up menu stayed for" + Within(kMenuMs));
    } else if (step == "tab") {
      // By the arrow keys, so that the tab control itself tells its window (TCN_SELCHANGE).
      const int index = std::stoi(next());
      HWND tabs = Control(1015);
      if (!tabs) return Fail("no tab control");
      int current = static_cast<int>(SendMessageW(tabs, TCM_GETCURSEL, 0, 0));
      for (; current < index; ++current) PostMessageW(tabs, WM_KEYDOWN, VK_RIGHT, 0);
      for (; current > index; --current) PostMessageW(tabs, WM_KEYDOWN, VK_LEFT, 0);
      if (!WaitFor(kMenuMs, [&] { return SendMessageW(tabs, TCM_GETCURSEL, 0, 0) == index; }))
        return Fail("tab " + std::to_string(index) + " was not selected within" + Within(kMenuMs));
      Sleep(300);
    } else if (step == "select") {
      const int id = std::stoi(next());
      const int index = std::stoi(next());
      HWND list = Control(id);
      if (!list) return Fail("no drop-down list " + std::to_string(id));
      SendMessageW(list, CB_SETCURSEL, index, 0);
      SendMessageW(GetParent(list), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
      Sleep(200);
    } else if (step == "expect-checked") {
      const int id = std::stoi(next());
      const bool want = next() == "1";
      HWND box = Control(id);
      if (!box) return Fail("no check box " + std::to_string(id));
      if ((SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED) != want)
        return Fail("control " + std::to_string(id) + (want ? " is not checked" : " is checked"));
    } else if (step == "expect-selected") {
      const int id = std::stoi(next());
      const std::wstring want = Wide(next().c_str());
      HWND list = Control(id);
      if (!list) return Fail("no drop-down list " + std::to_string(id));
      const LRESULT item = SendMessageW(list, CB_GETCURSEL, 0, 0);
      std::wstring got;
      if (item != CB_ERR) {
        got.resize(static_cast<size_t>(SendMessageW(list, CB_GETLBTEXTLEN, item, 0)) + 1);
        got.resize(static_cast<size_t>(SendMessageW(list, CB_GETLBTEXT, item, reinterpret_cast<LPARAM>(got.data()))));
      }
      if (got != want) return Fail("list " + std::to_string(id) + " shows \"" + Narrow(got) + "\", not \"" + Narrow(want) + "\"");
    } else if (step == "expect-rows") {
      const int id = std::stoi(next());
      const int want = std::stoi(next());
      HWND list = Control(id);
      const int rows = list ? static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0)) : -1;
      if (rows != want) return Fail("list " + std::to_string(id) + " has " + std::to_string(rows) + " rows, not " + std::to_string(want));
    } else if (step == "top") {
      const int id = std::stoi(next());
      HWND list = Control(id);
      if (!list) return Fail("no list " + std::to_string(id));
      SendMessageW(list, LB_SETTOPINDEX, std::stoi(next()), 0);
      Sleep(200);
    } else if (step == "sleep") {
      Sleep(static_cast<DWORD>(std::stoi(next())));
    } else {
      return Fail("unknown step " + step);
    }
  }
  Gdiplus::GdiplusShutdown(token);
  return 0;
}
