// The Win32 host's operations for lists whose rows the window logic draws, the minimum frame
// size, file icons and messages to other windows by title; and the canvas's badge shapes.
#include <windows.h>
#include <commctrl.h>

#include "platform/win32/ui/results_list_win32.h"
#include "platform/win32/ui/win32_canvas.h"
#include "platform/win32/ui/win32_ui_host.h"

namespace vq::win32 {
namespace {

constexpr UINT_PTR kMinTrackSubclassId = 0x7332;

LRESULT CALLBACK MinTrackProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
  if (message == WM_GETMINMAXINFO) {
    const auto size = static_cast<DWORD>(data);
    auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
    info->ptMinTrackSize.x = LOWORD(size);
    info->ptMinTrackSize.y = HIWORD(size);
    return 0;
  }
  if (message == WM_NCDESTROY) RemoveWindowSubclass(window, MinTrackProc, kMinTrackSubclassId);
  return DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace

void Win32UiHost::AttachList(ui::ControlId id, ui::ListHandler& handler) { AttachListPointer(Item(id), handler); }

int Win32UiHost::ItemFromPoint(ui::ControlId id, ui::Point at) const { return ListItemFromPoint(Item(id), at); }

ui::Rect Win32UiHost::ItemRect(ui::ControlId id, int index) const { return ListItemRect(Item(id), index); }

ui::Point Win32UiHost::ClientToScreen(ui::ControlId id, ui::Point at) const {
  POINT p{at.x, at.y};
  ::ClientToScreen(id == ui::kWindow ? window_ : Item(id), &p);
  return {p.x, p.y};
}

std::uint32_t Win32UiHost::TrackPopupMenuAt(ui::Point screen, const std::vector<MenuItem>& items) {
  return PopupMenuAt(window_, screen, items);
}

void Win32UiHost::RedrawNow(ui::ControlId id) {
  RedrawWindow(Item(id), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void Win32UiHost::SetMinTrackSize(ui::Size size) {
  const DWORD packed = MAKELONG(size.width, size.height);
  SetWindowSubclass(window_, MinTrackProc, kMinTrackSubclassId, packed);
}

std::uintptr_t Win32UiHost::LoadFileIcon(TextView path) { return LoadLargeFileIcon(path); }

void Win32UiHost::DestroyFileIcon(std::uintptr_t icon) { DestroyLargeFileIcon(icon); }

bool Win32UiHost::SendToWindow(TextView title, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
  return SendToTitledWindow(title, message, wParam, lParam);
}

void Win32Canvas::DrawRoundRect(const ui::Rect& rect, ui::Size corner, ui::ColorRef fill, ui::ColorRef pen,
                                int penWidth) {
  PaintRoundRect(dc_, rect, corner, fill, pen, penWidth);
}

void Win32Canvas::DrawPolygon(const std::vector<ui::Point>& points, ui::ColorRef outline) {
  PaintPolygon(dc_, points, outline);
}

void Win32Canvas::DrawIconHandle(std::uintptr_t icon, const ui::Rect& rect) { PaintIcon(dc_, icon, rect); }

}  // namespace vq::win32
