// The Win32 side of the lists whose rows the window logic draws (the results list) and of the
// few drawing and window calls they need: pointer messages of the list box, its menu at a
// point, file icons, rounded rectangles and polygons, a message sent to a window by its title.
#pragma once

#include <windows.h>

#include <vector>

#include "ui/ui_host.h"

namespace vq::win32 {

// The list box's pointer and size messages go to `handler` (a subclass of the list box, removed
// when the list box is destroyed); it is told the list's client size at once.
void AttachListPointer(HWND list, ui::ListHandler& handler);

int ListItemFromPoint(HWND list, ui::Point at);
ui::Rect ListItemRect(HWND list, int index);

// TrackPopupMenu returning the command, sending none.
std::uint32_t PopupMenuAt(HWND owner, ui::Point screen, const std::vector<ui::UiHost::MenuItem>& items);

// The large shell icon of the file, else a copy of the stock application icon; DestroyIcon frees
// either.
std::uintptr_t LoadLargeFileIcon(TextView path);
void DestroyLargeFileIcon(std::uintptr_t icon);

void PaintRoundRect(HDC dc, const ui::Rect& rect, ui::Size corner, ui::ColorRef fill, ui::ColorRef pen, int penWidth);
void PaintPolygon(HDC dc, const std::vector<ui::Point>& points, ui::ColorRef outline);
void PaintIcon(HDC dc, std::uintptr_t icon, const ui::Rect& rect);

// FindWindowW by title, then SendMessageW; false when there is no such window.
bool SendToTitledWindow(TextView title, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);

}  // namespace vq::win32
