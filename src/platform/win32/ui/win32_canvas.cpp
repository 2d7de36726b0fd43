#include "platform/win32/ui/win32_canvas.h"

#include <cstring>
#include <string>

namespace vq::win32 {

HFONT FontCache::Get(const ui::FontSpec& s) {
  auto key = std::make_tuple(s.face, s.height, s.width, s.weight, s.quality, s.charset, s.pitchAndFamily);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return static_cast<HFONT>(it->second.get());
  LOGFONTW lf{};
  lf.lfHeight = s.height;  // the cell height, internal leading included
  lf.lfWidth = s.width;
  lf.lfWeight = s.weight;
  lf.lfQuality = static_cast<BYTE>(s.quality);
  lf.lfCharSet = static_cast<BYTE>(s.charset);
  lf.lfPitchAndFamily = static_cast<BYTE>(s.pitchAndFamily);
  const std::wstring face(s.face.begin(), s.face.end());
  wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  HFONT font = CreateFontIndirectW(&lf);
  fonts_.emplace(key, UniqueGdiObject(font));
  return font;
}

namespace {
RECT ToRect(const ui::Rect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }
}  // namespace

void Win32Canvas::FillRect(const ui::Rect& rect, ui::ColorRef color) {
  UniqueGdiObject brush(CreateSolidBrush(color));
  RECT r = ToRect(rect);
  ::FillRect(dc_, &r, static_cast<HBRUSH>(brush.get()));
}

UniqueGdiObject MakeImageBitmap(const ui::Image& image) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = image.width;
  info.bmiHeader.biHeight = -image.height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  UniqueGdiObject bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (bitmap && bits) std::memcpy(bits, image.pixels.data(), image.pixels.size() * sizeof(std::uint32_t));
  return bitmap;
}

void Win32Canvas::DrawImage(const ui::Image& image, const ui::Rect& rect) {
  if (image.empty()) return;
  UniqueGdiObject bitmap = MakeImageBitmap(image);
  UniqueMemoryDc source(CreateCompatibleDC(dc_));
  if (!bitmap || !source) return;
  Selected selected(source.get(), bitmap.get());
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, static_cast<BYTE>(image.hasAlpha ? AC_SRC_ALPHA : 0)};
  AlphaBlend(dc_, rect.left, rect.top, rect.width(), rect.height(), source.get(), 0, 0, image.width, image.height,
             blend);
}

ui::Rect Win32Canvas::MeasureText(TextView text, const ui::Rect& rect, unsigned format, const ui::FontSpec& font) {
  Selected selected(dc_, fonts_.Get(font));
  RECT r = ToRect(rect);
  ::DrawTextW(dc_, reinterpret_cast<const wchar_t*>(text.data()), static_cast<int>(text.size()), &r,
              format | DT_CALCRECT);
  return {r.left, r.top, r.right, r.bottom};
}

void Win32Canvas::PaintText(TextView text, const ui::Rect& rect, unsigned format, const ui::FontSpec& font,
                            ui::ColorRef color) {
  Selected selected(dc_, fonts_.Get(font));
  SetTextColor(dc_, color);
  SetBkMode(dc_, TRANSPARENT);
  RECT r = ToRect(rect);
  ::DrawTextW(dc_, reinterpret_cast<const wchar_t*>(text.data()), static_cast<int>(text.size()), &r, format);
}

void Win32Canvas::DrawLine(ui::Point from, ui::Point to, ui::ColorRef color) {
  UniqueGdiObject pen(CreatePen(PS_SOLID, 1, color));
  Selected selected(dc_, pen.get());
  MoveToEx(dc_, from.x, from.y, nullptr);
  LineTo(dc_, to.x, to.y);
}

void Win32Canvas::DrawIcon(int iconId, const ui::Rect& rect) {
  HICON icon = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(iconId), IMAGE_ICON,
                                             rect.width(), rect.height(), LR_SHARED));
  if (icon) DrawIconEx(dc_, rect.left, rect.top, icon, rect.width(), rect.height(), 0, nullptr, DI_NORMAL);
}

}  // namespace vq::win32
