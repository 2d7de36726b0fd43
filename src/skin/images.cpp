#include "skin/images.h"

namespace vq {

Text ProgramFolderPath(const ui::UiHost& host, TextView relative) {
  Text folder = host.ModuleFileName();
  const auto slash = folder.find_last_of(u'\\');
  folder.resize(slash == Text::npos ? 0 : slash + 1);
  folder += relative;
  return folder;
}

std::optional<ui::Image> LoadPngResource(ui::UiHost& host, int resourceId) {
  auto image = host.DecodePngResource(resourceId);
  if (!image || image->empty()) return std::nullopt;
  return image;
}

void PremultiplyAlpha(ui::Image& image) {
  if (!image.hasAlpha) return;
  for (auto& pixel : image.pixels) {
    const std::uint32_t a = pixel >> 24;
    const std::uint32_t r = ((pixel >> 16) & 0xFF) * a / 255;
    const std::uint32_t g = ((pixel >> 8) & 0xFF) * a / 255;
    const std::uint32_t b = (pixel & 0xFF) * a / 255;
    pixel = (a << 24) | (r << 16) | (g << 8) | b;
  }
}

void DrawImage(const ui::Image& image, ui::Canvas& canvas, int x, int y, int width, int height) {
  if (image.empty()) return;
  canvas.DrawImage(image, ui::Rect::At(x, y, width, height));
}

bool SkinImage::Load(TextView path) {
  image_.reset();
  if (!host_) return false;
  image_ = host_->DecodeImageFile(path);
  if (image_ && image_->empty()) image_.reset();
  if (image_) PremultiplyAlpha(*image_);
  if (host_) host_->Invalidate(id_);
  return loaded();
}

void SkinImage::OnDraw(ui::Canvas& canvas, const ui::DrawItem& item) {
  if (image_) DrawImage(*image_, canvas, item.rect.left, item.rect.top, item.rect.width(), item.rect.height());
}

}  // namespace vq
