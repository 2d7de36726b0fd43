#include "skin/png_button.h"

#include <gtest/gtest.h>

#include "skin/images.h"
#include "ui/recording_ui_host.h"

namespace vq {
namespace {

using ui::DrawItem;
using ui::Image;
using ui::RecordingCanvas;
using ui::RecordingUiHost;
using ui::Rect;

Image Solid(int w, int h, std::uint32_t pixel, bool alpha = true) {
  return Image{w, h, alpha, std::vector<std::uint32_t>(static_cast<size_t>(w) * h, pixel)};
}

TEST(PremultiplyAlpha, ScalesEveryChannelByAlphaRoundingDown) {
  struct Case {
    std::uint32_t in, out;
  } cases[] = {
      {0x00C8FF10, 0x00000000},  // alpha 0: black and transparent
      {0xFFC86410, 0xFFC86410},  // alpha 255: unchanged
      {0x80C8C8C8, 0x80646464},  // 200 at 128 -> 100
      {0x80010203, 0x80000101},  // rounded down
  };
  for (const auto& c : cases) {
    Image image = Solid(1, 1, c.in);
    PremultiplyAlpha(image);
    EXPECT_EQ(image.pixels[0], c.out) << std::hex << c.in;
  }
  Image opaque = Solid(1, 1, 0x00C8C8C8, false);
  PremultiplyAlpha(opaque);
  EXPECT_EQ(opaque.pixels[0], 0x00C8C8C8u) << "an image without alpha is left as it is";
}

TEST(ProgramFolderPath, IsTheExecutablesFolderWithTheRelativePath) {
  RecordingUiHost host;
  host.moduleFileName = u"C:\\Program Files\\Tessevant\\Vel Quist.exe";
  EXPECT_EQ(ProgramFolderPath(host, u"skins\\default\\Velquist\\cancel-hover.png"),
            u"C:\\Program Files\\Tessevant\\skins\\default\\Velquist\\cancel-hover.png");
  host.moduleFileName = Text(300, u'x') + u"\\a.exe";  // longer than MAX_PATH
  EXPECT_EQ(ProgramFolderPath(host, u"b.png"), Text(300, u'x') + u"\\b.png");
}

TEST(LoadPngResource, MissingOrEmptyResourceGivesNoImage) {
  RecordingUiHost host;
  host.pngResources[148] = Solid(37, 14, 0xFF112233);
  host.pngResources[149] = Image{};
  EXPECT_EQ(LoadPngResource(host, 148)->width, 37);
  EXPECT_FALSE(LoadPngResource(host, 149));
  EXPECT_FALSE(LoadPngResource(host, 150));
}

struct ButtonFixture : ::testing::Test {
  RecordingUiHost host;
  CPngButton button;
  void SetUp() override {
    host.imageFiles[u"n.png"] = Solid(110, 28, 0xFF0000FF);
    host.imageFiles[u"h.png"] = Solid(110, 28, 0xFF00FF00);
    host.imageFiles[u"p.png"] = Solid(110, 28, 0x80FF0000);
    host.imageFiles[u"d.png"] = Solid(110, 28, 0xFF808080);
    host.SetBounds(1001, Rect::At(100, 151, 75, 23));
    button.Attach(host, 1001);
  }
  const Image* Drawn(const DrawItem& item) {
    RecordingCanvas canvas;
    host.Draw(1001, canvas, item);
    for (const auto& op : canvas.ops)
      if (op.kind == RecordingCanvas::Op::Image) return op.image;
    return nullptr;
  }
};

TEST_F(ButtonFixture, AutoSizeTakesTheFirstImagesSizeWithoutMoving) {
  button.LoadImages(u"missing.png", u"h.png", u"p.png", u"d.png", u"n.png", 1);
  EXPECT_EQ(host.GetBounds(1001), Rect::At(100, 151, 110, 28));
  EXPECT_EQ(button.drawingSize(), (ui::Size{110, 28}));
  EXPECT_FALSE(button.HasImage(CPngButton::Normal));
  EXPECT_EQ(host.control(1001).handler, &button);

  host.SetBounds(1001, Rect::At(0, 0, 50, 20));
  EXPECT_EQ(button.drawingSize(), (ui::Size{110, 28})) << "with auto-size a resize changes nothing";
}

TEST_F(ButtonFixture, WithoutAutoSizeTheControlsSizeIsKept) {
  button.LoadImages(u"n.png", u"h.png", u"p.png", u"d.png", u"", 0);
  EXPECT_EQ(host.GetBounds(1001), Rect::At(100, 151, 75, 23));
  host.SetBounds(1001, Rect::At(100, 151, 80, 30));
  EXPECT_EQ(button.drawingSize(), (ui::Size{80, 30}));
  EXPECT_FALSE(button.HasImage(CPngButton::Focus));
}

TEST_F(ButtonFixture, ImagesArePremultipliedWhenLoaded) {
  button.LoadImages(u"n.png", u"h.png", u"p.png", u"d.png", u"n.png", 1);
  DrawItem pressed;
  pressed.selected = true;
  EXPECT_EQ(Drawn(pressed)->pixels[0], 0x80800000u);
}

TEST_F(ButtonFixture, ImageChoiceByState) {
  button.LoadImages(u"n.png", u"h.png", u"p.png", u"d.png", u"n.png", 1);
  const auto& n = host.imageFiles[u"n.png"];
  struct Case {
    bool hover, pressed, disabled;
    std::uint32_t pixel;
  } cases[] = {
      {false, false, false, n.pixels[0]},
      {true, false, false, 0xFF00FF00},
      {false, true, false, 0x80800000},  // pressed whether or not the pointer hovers
      {true, true, false, 0x80800000},
      {false, false, true, n.pixels[0]},  // no state selects the disabled image
  };
  for (const auto& c : cases) {
    if (c.hover) button.OnHover(); else button.OnLeave();
    DrawItem item;
    item.rect = Rect::At(0, 0, 110, 28);
    item.selected = c.pressed;
    item.disabled = c.disabled;
    const Image* image = Drawn(item);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixels[0], c.pixel) << c.hover << c.pressed << c.disabled;
  }
}

TEST_F(ButtonFixture, HoverAndLeaveRepaint) {
  button.LoadImages(u"n.png", u"h.png", u"p.png", u"d.png", u"", 1);
  const int before = host.control(1001).invalidated;
  button.OnHover();
  EXPECT_TRUE(button.hovering());
  button.OnLeave();
  EXPECT_FALSE(button.hovering());
  EXPECT_EQ(host.control(1001).invalidated, before + 2);
  EXPECT_TRUE(button.WantsHandCursor());
}

TEST_F(ButtonFixture, WithoutImagesTheButtonFaceIsFilledAndTheTextDrawn) {
  button.LoadImages(u"x.png", u"y.png", u"", u"", u"", 1);
  EXPECT_EQ(host.GetBounds(1001), Rect::At(100, 151, 75, 23)) << "no image: the size stays";
  button.SetText(u"  Pause  ", 0xCF3B09);
  EXPECT_EQ(host.GetText(1001), u"Pause");
  RecordingCanvas canvas;
  DrawItem item;
  item.rect = Rect::At(0, 0, 75, 23);
  host.Draw(1001, canvas, item);
  ASSERT_EQ(canvas.ops.size(), 2u);
  EXPECT_EQ(canvas.ops[0].kind, RecordingCanvas::Op::Fill);
  EXPECT_EQ(canvas.ops[0].color, CPngButton::kButtonFace);
  EXPECT_EQ(canvas.ops[1].text, u"Pause");
  EXPECT_EQ(canvas.ops[1].rect, Rect::At(5, 0, 65, 23));
  EXPECT_EQ(canvas.ops[1].color, 0xCF3B09u);
  EXPECT_EQ(canvas.ops[1].format, 0x8025u);
}

TEST_F(ButtonFixture, TextWiderThanTheButtonShowsTheTooltipUntilAShorterTextIsPainted) {
  button.LoadImages(u"n.png", u"h.png", u"p.png", u"d.png", u"", 1);
  DrawItem item;
  item.rect = Rect::At(0, 0, 110, 28);
  RecordingCanvas canvas;  // 6 pixels a character: 100 pixels hold 16
  button.SetText(u"Check for updates now, please", 0);
  host.Draw(1001, canvas, item);
  EXPECT_TRUE(host.control(1001).toolTipActive);
  EXPECT_EQ(host.control(1001).toolTip, u"Check for updates now, please");
  button.SetText(u"Pause", 0);
  EXPECT_TRUE(host.control(1001).toolTipActive) << "only the next paint decides";
  host.Draw(1001, canvas, item);
  EXPECT_FALSE(host.control(1001).toolTipActive);
}

}  // namespace
}  // namespace vq
