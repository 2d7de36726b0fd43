#include "platform/win32/ui/results_list_win32.h"

#include <commctrl.h>
#include <shellapi.h>

#include <string>

namespace vq::win32 {
namespace {

constexpr UINT_PTR kListSubclassId = 0x7331;

std::wstring WideText(TextView text) { return std::wstring(text.begin(), text.end()); }

ui::Point PointOf(LPARAM lParam) {
  return {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

LRESULT CALLBACK ListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
  auto* handler = reinterpret_cast<ui::ListHandler*>(data);
  switch (message) {
    case WM_LBUTTONDOWN:
      if (!handler->OnListButtonDown(PointOf(lParam))) {
        SetFocus(list);
        return 0;
      }
      break;
    case WM_LBUTTONUP: {
      const LRESULT result = DefSubclassProc(list, message, wParam, lParam);
      handler->OnListButtonUp(PointOf(lParam));
      return result;
    }
    case WM_MOUSEMOVE: {
      const LRESULT result = DefSubclassProc(list, message, wParam, lParam);
      switch (handler->OnListMouseMove(PointOf(lParam))) {
        case ui::Cursor::Hand: SetCursor(LoadCursorW(nullptr, IDC_HAND)); break;
        case ui::Cursor::Arrow: SetCursor(LoadCursorW(nullptr, IDC_ARROW)); break;
        case ui::Cursor::Default: break;
      }
      return result;
    }
    case WM_SETCURSOR: {
      // Keep the cursor the last move chose over the client area.
      if (LOWORD(lParam) == HTCLIENT) {
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(list, &p);
        const ui::Cursor cursor = handler->OnListMouseMove({p.x, p.y});
        if (cursor != ui::Cursor::Default) {
          SetCursor(LoadCursorW(nullptr, cursor == ui::Cursor::Hand ? IDC_HAND : IDC_ARROW));
          return TRUE;
        }
      }
      break;
    }
    case WM_LBUTTONDBLCLK:
      if (!handler->OnListDoubleClick(PointOf(lParam))) return 0;
      break;
    case WM_SIZE:
      handler->OnListSize({LOWORD(lParam), HIWORD(lParam)});
      break;
    case WM_NCDESTROY:
      RemoveWindowSubclass(list, ListProc, kListSubclassId);
      break;
    default:
      break;
  }
  return DefSubclassProc(list, message, wParam, lParam);
}

}  // namespace

void AttachListPointer(HWND list, ui::ListHandler& handler) {
  if (!list) return;
  SetWindowSubclass(list, ListProc, kListSubclassId, reinterpret_cast<DWORD_PTR>(&handler));
  RECT client{};
  GetClientRect(list, &client);
  handler.OnListSize({client.right, client.bottom});
}

int ListItemFromPoint(HWND list, ui::Point at) {
  if (!list) return -1;
  const LRESULT hit = SendMessageW(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(at.x, at.y));
  if (HIWORD(hit) != 0) return -1;  // outside the client area, or below the last row
  const int index = LOWORD(hit);
  RECT r{};
  if (SendMessageW(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r)) == LB_ERR) return -1;
  return at.y >= r.top && at.y < r.bottom ? index : -1;
}

ui::Rect ListItemRect(HWND list, int index) {
  RECT r{};
  if (!list || SendMessageW(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r)) == LB_ERR) return {};
  return {r.left, r.top, r.right, r.bottom};
}

std::uint32_t PopupMenuAt(HWND owner, ui::Point screen, const std::vector<ui::UiHost::MenuItem>& items) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return 0;
  for (const auto& item : items) {
    if (item.command == 0) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenuW(menu, MF_STRING | (item.enabled ? 0 : MF_GRAYED), item.command, WideText(item.text).c_str());
    }
  }
  const BOOL chosen =
      TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD | TPM_NONOTIFY, screen.x, screen.y, 0, owner, nullptr);
  DestroyMenu(menu);
  return static_cast<std::uint32_t>(chosen);
}

std::uintptr_t LoadLargeFileIcon(TextView path) {
  SHFILEINFOW info{};
  if (!path.empty() &&
      SHGetFileInfoW(WideText(path).c_str(), 0, &info, sizeof(info), SHGFI_ICON | SHGFI_LARGEICON) && info.hIcon)
    return reinterpret_cast<std::uintptr_t>(info.hIcon);
  // A copy, so that every row's icon is freed the same way.
  return reinterpret_cast<std::uintptr_t>(CopyIcon(LoadIconW(nullptr, IDI_APPLICATION)));
}

void DestroyLargeFileIcon(std::uintptr_t icon) {
  if (icon) DestroyIcon(reinterpret_cast<HICON>(icon));
}

void PaintRoundRect(HDC dc, const ui::Rect& rect, ui::Size corner, ui::ColorRef fill, ui::ColorRef pen, int penWidth) {
  HBRUSH brush = CreateSolidBrush(fill);
  HPEN line = CreatePen(PS_SOLID, penWidth, pen);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, line);
  RoundRect(dc, rect.left, rect.top, rect.right, rect.bottom, corner.width, corner.height);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(line);
  DeleteObject(brush);
}

void PaintPolygon(HDC dc, const std::vector<ui::Point>& points, ui::ColorRef outline) {
  if (points.empty()) return;
  std::vector<POINT> corners;
  for (const auto& p : points) corners.push_back({p.x, p.y});
  HPEN line = CreatePen(PS_SOLID, 1, outline);
  HGDIOBJ oldPen = SelectObject(dc, line);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));  // a device context's default brush
  Polygon(dc, corners.data(), static_cast<int>(corners.size()));
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(line);
}

void PaintIcon(HDC dc, std::uintptr_t icon, const ui::Rect& rect) {
  if (icon > 1) DrawIconEx(dc, rect.left, rect.top, reinterpret_cast<HICON>(icon), rect.width(), rect.height(), 0, nullptr, DI_NORMAL);
}

bool SendToTitledWindow(TextView title, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
  HWND window = FindWindowW(nullptr, WideText(title).c_str());
  if (!window) return false;
  SendMessageW(window, message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
  return true;
}

}  // namespace vq::win32
