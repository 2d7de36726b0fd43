// The image operations of the skinned controls: the program's folder, PNG files and resources
// decoded by the UI host, premultiplied alpha and alpha-blended drawing.
#pragma once

#include <optional>

#include "ui/ui_host.h"

namespace vq {

// The folder of the program's executable (up to and including its last backslash) followed by
// `relative`.
Text ProgramFolderPath(const ui::UiHost& host, TextView relative);

// PNG resource `resourceId` of the program; nullopt when it is missing, empty or undecodable.
std::optional<ui::Image> LoadPngResource(ui::UiHost& host, int resourceId);

// Every pixel's blue, green and red become value × alpha ÷ 255, rounded down; images without
// alpha are left as they are.
void PremultiplyAlpha(ui::Image& image);

// The whole image alpha-blended, stretched to the rectangle.
void DrawImage(const ui::Image& image, ui::Canvas& canvas, int x, int y, int width, int height);

// A static picture control drawn from a PNG file.
class SkinImage final : public ui::ControlHandler {
 public:
  void Attach(ui::UiHost& host, ui::ControlId id) {
    host_ = &host;
    id_ = id;
    host.AttachControl(id, *this);
  }
  // False when the file is missing or undecodable; the control then draws nothing.
  bool Load(TextView path);
  bool loaded() const { return image_.has_value(); }
  void OnDraw(ui::Canvas& canvas, const ui::DrawItem& item) override;

 private:
  ui::UiHost* host_ = nullptr;
  ui::ControlId id_ = 0;
  std::optional<ui::Image> image_;
};

}  // namespace vq
