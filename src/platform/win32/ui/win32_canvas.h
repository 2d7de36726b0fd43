// The UI host's canvas on a Win32 device context: GDI fills and text, alpha-blended images.
#pragma once

#include <windows.h>

#include <map>

#include "platform/win32/ui/win32_handles.h"
#include "ui/ui_host.h"

namespace vq::win32 {

// Fonts made from FontSpecs, kept for the life of the cache.
class FontCache {
 public:
  HFONT Get(const ui::FontSpec& spec);

 private:
  std::map<std::tuple<Text, int, int, int, int, int, int>, UniqueGdiObject> fonts_;
};

class Win32Canvas final : public ui::Canvas {
 public:
  Win32Canvas(HDC dc, FontCache& fonts) : dc_(dc), fonts_(fonts) {}
  void FillRect(const ui::Rect& rect, ui::ColorRef color) override;
  void DrawImage(const ui::Image& image, const ui::Rect& rect) override;
  ui::Rect MeasureText(TextView text, const ui::Rect& rect, unsigned format, const ui::FontSpec& font) override;
  void PaintText(TextView text, const ui::Rect& rect, unsigned format, const ui::FontSpec& font,
                 ui::ColorRef color) override;
  void DrawLine(ui::Point from, ui::Point to, ui::ColorRef color) override;
  void DrawIcon(int iconId, const ui::Rect& rect) override;
  // The results list's badge shapes and file icons (win32_ui_host_lists.cpp).
  void DrawRoundRect(const ui::Rect& rect, ui::Size corner, ui::ColorRef fill, ui::ColorRef pen, int penWidth) override;
  void DrawPolygon(const std::vector<ui::Point>& points, ui::ColorRef outline) override;
  void DrawIconHandle(std::uintptr_t icon, const ui::Rect& rect) override;

 private:
  HDC dc_;
  FontCache& fonts_;
};

// A 32-bit top-down DIB section holding the image's pixels.
UniqueGdiObject MakeImageBitmap(const ui::Image& image);

}  // namespace vq::win32
