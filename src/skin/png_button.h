// CPngButton: an owner-drawn push button drawn from PNG images with per-pixel transparency over
// a snapshot of its parent's background (the host keeps the snapshot and copies it in before
// OnDraw), with its text on top, a tooltip when the text does not fit, and the hand cursor.
#pragma once

#include <array>
#include <optional>

#include "ui/ui_host.h"

namespace vq {

class CPngButton final : public ui::ControlHandler {
 public:
  enum ImageState { Normal, Hover, Pressed, Disabled, Focus, kStateCount };

  CPngButton();

  // Makes dialog control `id` of `host` this button (owner-drawn from now on).
  void Attach(ui::UiHost& host, ui::ControlId id);

  // Loads the five state images from full paths (an empty focus path loads none), premultiplies
  // them and runs the auto-size. A missing or undecodable file leaves its state without image.
  void LoadImages(TextView normal, TextView hover, TextView pressed, TextView disabled, TextView focus,
                  int autoSize);
  // The label, trimmed of spaces at both ends; `placement` 1 draws it in the margins rectangle.
  void SetText(TextView text, ui::ColorRef color, int placement = 1);

  const Text& text() const { return text_; }
  bool hovering() const { return hover_; }
  bool HasImage(ImageState state) const { return images_[state].has_value(); }
  ui::Size drawingSize() const { return {drawWidth_, drawHeight_}; }
  // The image a draw request shows: pressed when the item is selected, else hover while the
  // pointer rests on the button, else normal. Null when that state has no image.
  const ui::Image* ChooseImage(const ui::DrawItem& item) const;

  void OnDraw(ui::Canvas& canvas, const ui::DrawItem& item) override;
  void OnHover() override;
  void OnLeave() override;
  void OnSize(const ui::Rect& bounds) override;
  bool WantsHandCursor() const override { return true; }

  static constexpr unsigned kDefaultFormat = 0x8025;  // centred, single line, end ellipsis
  static constexpr ui::ColorRef kButtonFace = 0xF0F0F0;

 private:
  void AutoSize();
  bool AnyStateImage() const;

  ui::UiHost* host_ = nullptr;
  ui::ControlId id_ = 0;
  std::array<std::optional<ui::Image>, kStateCount> images_;
  int autoSize_ = 0;
  int drawWidth_ = -1, drawHeight_ = -1;
  Text text_;
  bool hasText_ = false;
  ui::ColorRef textColor_ = 0;
  bool hover_ = false;
  unsigned format_ = kDefaultFormat;
  int marginLeft_ = 5, marginRight_ = 5, marginTop_ = 0, marginBottom_ = 0;
  ui::FontSpec font_;
  ui::ColorRef faceColor_ = kButtonFace;
  double scaleX_ = 1.0, scaleY_ = 1.0;
};

}  // namespace vq
