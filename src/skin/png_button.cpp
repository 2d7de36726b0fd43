#include "skin/png_button.h"

#include "skin/images.h"

namespace vq {
namespace {

Text TrimSpaces(TextView text) {
  const auto first = text.find_first_not_of(u' ');
  if (first == TextView::npos) return {};
  const auto last = text.find_last_not_of(u' ');
  return Text(text.substr(first, last - first + 1));
}

}  // namespace

CPngButton::CPngButton() = default;

void CPngButton::Attach(ui::UiHost& host, ui::ControlId id) {
  host_ = &host;
  id_ = id;
  host.AttachControl(id, *this);
}

void CPngButton::LoadImages(TextView normal, TextView hover, TextView pressed, TextView disabled, TextView focus,
                            int autoSize) {
  const TextView paths[kStateCount] = {normal, hover, pressed, disabled, focus};
  for (int i = 0; i < kStateCount; ++i) {
    images_[i].reset();
    if (paths[i].empty() || !host_) continue;
    images_[i] = host_->DecodeImageFile(paths[i]);
    if (images_[i] && images_[i]->empty()) images_[i].reset();
    if (images_[i]) PremultiplyAlpha(*images_[i]);
  }
  autoSize_ = autoSize;
  AutoSize();
}

void CPngButton::AutoSize() {
  if (!host_) return;
  const ui::Rect bounds = host_->GetBounds(id_);
  drawWidth_ = bounds.width();
  drawHeight_ = bounds.height();
  if (!autoSize_) return;
  for (int state : {Normal, Hover, Pressed, Disabled}) {
    if (!images_[state]) continue;
    drawWidth_ = static_cast<int>(images_[state]->width * scaleX_);
    drawHeight_ = static_cast<int>(images_[state]->height * scaleY_);
    host_->SetBounds(id_, ui::Rect::At(bounds.left, bounds.top, drawWidth_, drawHeight_));
    return;
  }
}

void CPngButton::OnSize(const ui::Rect& bounds) {
  if (autoSize_) return;
  drawWidth_ = bounds.width();
  drawHeight_ = bounds.height();
}

void CPngButton::SetText(TextView text, ui::ColorRef color, int placement) {
  text_ = TrimSpaces(text);
  textColor_ = color;
  hasText_ = true;
  if (!host_) return;
  host_->SetText(id_, text_);
  host_->Invalidate(id_);
}

bool CPngButton::AnyStateImage() const {
  return images_[Normal] || images_[Hover] || images_[Pressed] || images_[Disabled];
}

const ui::Image* CPngButton::ChooseImage(const ui::DrawItem& item) const {
  const ImageState state = item.selected ? Pressed : hover_ ? Hover : Normal;
  return images_[state] ? &*images_[state] : nullptr;
}

void CPngButton::OnDraw(ui::Canvas& canvas, const ui::DrawItem& item) {
  const int width = drawWidth_ >= 0 ? drawWidth_ : item.rect.width();
  const int height = drawHeight_ >= 0 ? drawHeight_ : item.rect.height();
  if (AnyStateImage()) {
    if (const ui::Image* image = ChooseImage(item)) DrawImage(*image, canvas, 0, 0, width, height);
  } else {
    canvas.FillRect(item.rect, faceColor_);
  }
  if (!hasText_) return;
  const ui::Rect textRect{item.rect.left + marginLeft_, item.rect.top + marginTop_, item.rect.right - marginRight_,
                          item.rect.bottom - marginBottom_};
  const ui::Rect needed =
      canvas.MeasureText(text_, textRect, (format_ & ~ui::text_format::kEllipsisFlags) | ui::text_format::kCalcRect, font_);
  const bool cut = needed.width() > textRect.width() || needed.height() > textRect.height();
  if (host_) host_->SetToolTip(id_, text_, cut);
  canvas.PaintText(text_, textRect, format_, font_, textColor_);
}

void CPngButton::OnHover() {
  hover_ = true;
  if (host_) host_->Invalidate(id_);
}

void CPngButton::OnLeave() {
  hover_ = false;
  if (host_) host_->Invalidate(id_);
}

}  // namespace vq
