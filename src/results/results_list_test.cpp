/*
 * Drives the results list through a recording host, which plays the list control, and a recording
 * canvas, which keeps each drawing call for comparison. Most tests add a group header and its
 * program rows, refresh the header texts, and then compare rows, control items or drawn operations
 * with exact values. Mouse tests send presses, releases and moves in list coordinates and look at
 * the menu, selection, cursor and redraw count that follow. The order matters: the fixture
 * attaches and lays out the list before rows go in, and hit tests and drawing use that layout
 * together with the item rectangles of the host.
 */
#include "results/results_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "results/results_test_support.h"
#include "ui/recording_ui_host.h"

namespace vq {
namespace {

using ::testing::ElementsAre;
using Op = ui::RecordingCanvas::Op;

constexpr ui::ControlId kList = 1041;

// A window holding only the list, as the results window measures and draws it.
class ListWindow final : public ui::WindowHandler {
 public:
  CustomListBox list;
  // The host asks the window, not the list, for item heights, so the question is handed on. The
  // control id can be ignored because this window holds a single list.
  int OnMeasureItem(ui::ControlId, int index, std::uintptr_t) override { return list.MeasureItem(index); }
};

class ResultsListTest : public testing::ResultsFixture {
 protected:
  // The list is bound to its control before a test adds rows, so that the rows also become control
  // items. Width 800 falls in the narrow layout and puts the badge at x 650 to 775, y 14 to 39
  // within a row; the pixel values in the tests rest on this.
  ResultsListTest() {
    host_.Init(window_);
    host_.SetBounds(kList, ui::Rect::At(10, 10, 800, 400));
    list().Attach(host_, kList);
    list().Layout(800);
  }
  CustomListBox& list() { return window_.list; }
  std::vector<Text> Displays() {
    std::vector<Text> texts;
    for (std::size_t i = 0; i < list().size(); ++i) texts.push_back(list().row(i).display);
    return texts;
  }
  // A point inside row `index`'s badge, in list coordinates.
  ui::Point InBadge(int index) {
    // Adds the row's place in the list to the badge's place in the row, then steps 3 pixels
    // inside. For row 1, whose top is 44, that gives (653, 61).
    const ui::Rect item = host_.ItemRect(kList, index);
    return {item.left + list().layout().badge.left + 3, item.top + list().layout().badge.top + 3};
  }

  ui::RecordingUiHost host_;
  ListWindow window_;
};

// The platform argument picks the name suffix: 0 gives "(32bit)", 1 gives "(64bit)" and 2 gives
// none. The update count in a header is the number passed to AddGroupHeader, while the hidden
// count comes from the rows below it, here Player alone.
TEST_F(ResultsListTest, RowsCarryNameWithBitnessVersionsIconAndTheirItemHeights) {
  list().AddGroupHeader(u"stable", u"4001137", 3);
  list().AddResultRow(Update(u"Editor", u"2.0", 0, 0));
  list().AddResultRow(Update(u"Player", u"3.1", 0, 1, u"2", HideThisVersion));
  list().AddResultRow(Update(u"Viewer", u"5", 0, 2));
  list().AddGroupHeader(u"BETA", u"4001138", 1);
  list().AddResultRow(Update(u"Editor", u"3.0 beta", 1, 0));
  list().RefreshGroupHeaders();

  EXPECT_THAT(Displays(), ElementsAre(u"3 Stable Updates / 1 Update hidden", u"Editor (32bit)", u"Player (64bit)",
                                      u"Viewer", u"1 Beta Update / 0 Update hidden", u"Editor (32bit)"));
  EXPECT_EQ(list().stableHeader(), 0);
  // The upper-case key "BETA" is still taken as the beta header. Both header positions are row
  // indices, so beta rows start at betaHeader() + 1.
  EXPECT_EQ(list().betaHeader(), 4);
  const ResultRow& player = list().row(2);
  EXPECT_EQ(player.name, u"Player");
  EXPECT_EQ(player.installed, u"Installed: 1.0");
  EXPECT_EQ(player.available, u"3.1");
  EXPECT_EQ(player.visibility, HideThisVersion);
  EXPECT_FALSE(player.header());
  EXPECT_TRUE(list().row(4).header());
  // Icons are loaded once per program row, not once per path: Editor.exe appears twice and gets
  // two handles.
  EXPECT_THAT(host_.loadedIconPaths, ElementsAre(u"C:\\P\\Editor.exe", u"C:\\P\\Player.exe", u"C:\\P\\Viewer.exe",
                                                 u"C:\\P\\Editor.exe"));

  // The list's items: the header's list text, every item's data its row; heights 44 and 53.
  const auto& items = host_.control(kList).items;
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(items[0].first, u"stable");
  EXPECT_EQ(items[1].first, u"");
  EXPECT_EQ(items[4].first, u"BETA");
  // The item data is the address of the row itself. It must still match after three more rows were
  // added, so a container that moves its rows would leave the control with stale pointers.
  EXPECT_EQ(reinterpret_cast<const ResultRow*>(items[2].second), &player);
  EXPECT_EQ(host_.ItemRect(kList, 1), (ui::Rect{0, 44, 800, 97}));

  // The header rows do not count as program rows for the visibility operations.
  EXPECT_TRUE(list().RowAt(0).header);
  EXPECT_EQ(list().RowAt(5).beta, 1);

  // Destroying frees every icon, once.
  list().Destroy();
  // Four program rows give the four handles 1000 to 1003. The two headers own no icon and add
  // nothing to this list.
  EXPECT_THAT(host_.destroyedIcons, ElementsAre(1000u, 1001u, 1002u, 1003u));
  EXPECT_EQ(list().size(), 0u);
}

// The plural starts at two: both 0 and 1 read "Update hidden", and 2 reads "Updates hidden". The
// update count and the hidden count choose their forms separately, as in "3 Stable Updates / 1
// Update hidden".
TEST_F(ResultsListTest, HeaderTextsUseTheSingularOnlyForOne) {
  struct Case {
    int count, hidden;
    const char16_t* text;
  };
  const Case cases[] = {{1, 0, u"1 Stable Update / 0 Update hidden"},
                        {3, 1, u"3 Stable Updates / 1 Update hidden"},
                        {3, 2, u"3 Stable Updates / 2 Updates hidden"}};
  for (const Case& c : cases) {
    // This list is never attached to a host, so the header texts must come from the rows alone. A
    // new list for each case keeps rows of the previous case out of the counts.
    CustomListBox own;
    own.AddGroupHeader(u"stable", u"4001137", c.count);
    // The first c.hidden rows are hidden and the others shown. With {3, 1}, row i = 0 is hidden
    // and rows 1 and 2 are not.
    for (int i = 0; i < c.count; ++i)
      own.AddResultRow(Update(u"P", u"1", 0, 2, u"1", i < c.hidden ? HideAllVersions : ShowAllVersions));
    own.RefreshGroupHeaders();
    EXPECT_EQ(own.row(0).display, c.text) << c.count << " " << c.hidden;
  }
  // Only the first %d is replaced, and a text without one comes back unchanged.
  EXPECT_EQ(FormatCount(u"%d of %d", 4), u"4 of %d");
  EXPECT_EQ(FormatCount(u"no count %s", 4), u"no count %s");
}

TEST_F(ResultsListTest, BetaRowsHiddenAndShownWholeThenRedrawn) {
  list().AddGroupHeader(u"stable", u"4001137", 1);
  list().AddResultRow(Update(u"Editor", u"2.0", 0, 0, u"1", HideThisVersion));
  list().AddGroupHeader(u"beta", u"4001138", 2);
  list().AddResultRow(Update(u"Editor", u"3.0 beta", 1, 0, u"1", HideThisVersion));
  list().AddResultRow(Update(u"Player", u"4.0 beta", 1, 0));
  // Hiding overwrites what the beta rows had, so the HideThisVersion of row 3 is lost: showing
  // them again gives ShowAllVersions and not the former state.
  list().SetBetaRowsHidden(true);
  EXPECT_EQ(list().row(3).visibility, HideAllVersions);
  EXPECT_EQ(list().row(4).visibility, HideAllVersions);
  EXPECT_EQ(list().row(1).visibility, HideThisVersion) << "stable rows keep theirs";
  // The test never calls RefreshGroupHeaders, so SetBetaRowsHidden has to renew the header text
  // itself.
  EXPECT_EQ(list().row(2).display, u"2 Beta Updates / 2 Updates hidden");
  list().SetBetaRowsHidden(false);
  EXPECT_EQ(list().row(3).visibility, ShowAllVersions);
  EXPECT_EQ(list().row(4).visibility, ShowAllVersions);
  // One redraw for each of the two calls, however many rows changed.
  EXPECT_EQ(host_.control(kList).redrawnNow, 2);
}

TEST_F(ResultsListTest, TheBadgeMenuOpensOnlyForAPressAndReleaseBothInTheBadgeOfOneRow) {
  list().AddGroupHeader(u"stable", u"4001137", 2);
  list().AddResultRow(Update(u"Editor", u"2.0", 0, 0));
  list().AddResultRow(Update(u"Player", u"3.0", 0, 0));
  list().RefreshGroupHeaders();
  host_.screenOffset = {100, 200};
  // The choice is set before the gestures that must fail, so a menu opened by mistake would also
  // show up as a changed row 1.
  host_.menuChoice = kMenuHideThis;

  const ui::Point badge1 = InBadge(1), badge2 = InBadge(2), nameOf1{100, 60};
  host_.ListPress(kList, badge1);
  host_.ListRelease(kList, nameOf1);  // dragged out
  host_.ListPress(kList, nameOf1);
  host_.ListRelease(kList, badge1);  // pressed outside
  host_.ListPress(kList, badge1);
  host_.ListRelease(kList, badge2);  // another row
  EXPECT_FALSE(host_.lastMenuAt.has_value());
  EXPECT_EQ(list().row(1).visibility, ShowAllVersions);

  host_.ListPress(kList, badge1);
  host_.ListRelease(kList, badge1);
  ASSERT_TRUE(host_.lastMenuAt.has_value());
  // The badge's bottom-left corner on the screen: list at (10, 10), row 1 at y 44.
  EXPECT_EQ(*host_.lastMenuAt, (ui::Point{100 + 10 + 650, 200 + 10 + 44 + 39}));
  ASSERT_EQ(host_.lastMenu.size(), 3u);
  EXPECT_EQ(host_.lastMenu[0].command, 1u);
  EXPECT_EQ(host_.lastMenu[0].text, u"Show All Versions");
  EXPECT_EQ(host_.lastMenu[1].text, u"Hide This Version");
  EXPECT_EQ(host_.lastMenu[2].command, 3u);
  EXPECT_EQ(host_.lastMenu[2].text, u"Hide All Versions");
  EXPECT_EQ(list().row(1).visibility, HideThisVersion);
  EXPECT_EQ(list().row(0).display, u"2 Stable Updates / 1 Update hidden");
  EXPECT_EQ(host_.control(kList).redrawnNow, 1);

  // Dismissing the menu, or choosing the state the row has, changes and redraws nothing.
  for (const std::uint32_t choice : {0u, 2u}) {
    host_.menuChoice = choice;
    host_.ListPress(kList, badge1);
    host_.ListRelease(kList, badge1);
  }
  EXPECT_EQ(list().row(1).visibility, HideThisVersion);
  EXPECT_EQ(host_.control(kList).redrawnNow, 1);
}

TEST_F(ResultsListTest, HeadersAreNotSelectedAndOpenNoMenuAndTheCursorIsAHandOnlyOverABadge) {
  list().AddGroupHeader(u"stable", u"4001137", 1);
  list().AddResultRow(Update(u"Editor", u"2.0", 0, 0));
  // The same x as a row's badge but at y 20, inside the 44 pixel high header. Only the kind of row
  // can make the list refuse the press.
  const ui::Point headerBadge{InBadge(1).x, 20};
  host_.ListPress(kList, headerBadge);
  EXPECT_EQ(host_.control(kList).selected, -1);
  host_.ListRelease(kList, headerBadge);
  EXPECT_FALSE(host_.lastMenuAt.has_value());
  host_.ListPress(kList, {100, 60});
  EXPECT_EQ(host_.control(kList).selected, 1);

  // Four answers by position: a header and the empty area give the default cursor, a program row
  // gives the arrow, and its badge gives the hand.
  EXPECT_EQ(host_.ListMove(kList, headerBadge), ui::Cursor::Default);
  EXPECT_EQ(host_.ListMove(kList, InBadge(1)), ui::Cursor::Hand);
  EXPECT_EQ(host_.ListMove(kList, {100, 60}), ui::Cursor::Arrow);
  EXPECT_EQ(host_.ListMove(kList, {100, 300}), ui::Cursor::Default) << "below the last row";
}

// The layout depends on the width alone, so no host is needed. One list is laid out three times on
// purpose, because the name column has to survive the change from narrow to wide.
TEST(ResultsListLayout, NarrowAndWideLists) {
  CustomListBox list;
  // The narrow badge runs from width - 150 to width - 25, here 849 to 974. The wide one starts at
  // width - 155, so at 1000 it runs from 845 to 975.
  list.Layout(999);
  EXPECT_EQ(list.layout().available, (ui::Rect{390, 0, 490, 52}));
  EXPECT_EQ(list.layout().badge, (ui::Rect{849, 14, 974, 39}));
  list.Layout(1000);  // exactly 1000 is wide
  EXPECT_EQ(list.layout().available, (ui::Rect{460, 0, 580, 52}));
  EXPECT_EQ(list.layout().badge, (ui::Rect{845, 14, 975, 39}));
  EXPECT_EQ(list.layout().name, (ui::Rect{75, 0, 380, 24})) << "kept from the narrow layout";
  // The wide version column runs from width / 2 - 40 to width / 2 + 80 with whole-number division:
  // 1201 / 2 is 600, which gives 560 to 680.
  list.Layout(1201);
  EXPECT_EQ(list.layout().available, (ui::Rect{560, 0, 680, 52}));
}

TEST_F(ResultsListTest, DrawsHeaderAndProgramRowsWithBadgeColourTextAndBetaTag) {
  ui::Image tag{37, 14, true, std::vector<std::uint32_t>(37 * 14, 0x80C8C8C8)};
  host_.pngResources[148] = tag;
  list().AddGroupHeader(u"stable", u"4001137", 1);
  list().AddResultRow(Update(u"Editor", u"2.0", 0, 1, u"1", HideAllVersions));
  list().AddGroupHeader(u"beta", u"4001138", 1);
  list().AddResultRow(Update(u"Beta", u"3.0 beta", 1, 2));
  list().RefreshGroupHeaders();

  // Draws one item on a canvas of its own, so the operations of different rows never mix. The
  // selection in the host and the flag in the draw item are set to agree.
  auto draw = [&](int index, bool selected) {
    ui::RecordingCanvas canvas;
    const auto& item = host_.control(kList).items[index];
    host_.control(kList).selected = selected ? index : -1;
    list().DrawItem(canvas, {index, host_.ItemRect(kList, index), selected, false, false, item.second});
    return canvas.ops;
  };
  // Counts only operations of the wanted kind, so nth = 1 skips the first match and returns the
  // second. The result points into the vector passed in, so the drawings are kept in variables
  // while their operations are read.
  auto find = [](const std::vector<Op>& ops, Op::Kind kind, int nth = 0) -> const Op* {
    for (const auto& op : ops)
      if (op.kind == kind && nth-- == 0) return &op;
    return nullptr;
  };

  const auto header = draw(0, false);
  ASSERT_NE(find(header, Op::Fill), nullptr);
  EXPECT_EQ(find(header, Op::Fill)->color, ui::Rgb(240, 240, 240));
  EXPECT_EQ(find(header, Op::Text)->text, u"1 Stable Update / 1 Update hidden");
  EXPECT_EQ(find(header, Op::Text)->rect, (ui::Rect{18, 0, 450, 43}));
  EXPECT_EQ(find(header, Op::RoundRect), nullptr);

  const auto hidden = draw(1, true);  // at y 44
  EXPECT_EQ(find(hidden, Op::Fill)->color, ui::Rgb(247, 247, 247));
  // Row 1 covers y 44 to 97. The line lies on its last pixel row, 96, and stops 13 pixels short of
  // both sides of the 800 wide list.
  EXPECT_EQ(find(hidden, Op::Line)->rect, (ui::Rect{13, 96, 787, 96}));
  EXPECT_EQ(find(hidden, Op::IconHandle)->rect, (ui::Rect{28, 54, 60, 86}));
  EXPECT_EQ(find(hidden, Op::IconHandle)->icon, 1000u);
  EXPECT_EQ(find(hidden, Op::Text, 0)->text, u"Editor (64bit)");
  EXPECT_EQ(find(hidden, Op::Text, 0)->color, ui::Rgb(130, 130, 130)) << "a hidden row's name is grey";
  EXPECT_EQ(find(hidden, Op::Text, 1)->text, u"Installed: 1.0");
  EXPECT_EQ(find(hidden, Op::Text, 2)->text, u"2.0");
  EXPECT_EQ(find(hidden, Op::RoundRect)->color, ui::Rgb(165, 165, 165));
  EXPECT_EQ(find(hidden, Op::RoundRect)->rect, (ui::Rect{650, 58, 775, 83}));
  EXPECT_EQ(find(hidden, Op::Text, 3)->text, u"Hide All Versions");
  EXPECT_EQ(find(hidden, Op::Text, 3)->color, ui::kWhite);
  // Name, installed line, available version, badge: Tahoma, ClearType, character set 0, Swiss.
  const std::pair<int, int> fonts[] = {{18, 400}, {15, 400}, {15, 400}, {14, 500}};
  for (int i = 0; i < 4; ++i) {
    const ui::FontSpec& font = find(hidden, Op::Text, i)->font;
    EXPECT_EQ(font.face, u"Tahoma") << i;
    EXPECT_EQ(std::make_pair(font.height, font.weight), fonts[i]) << i;
    EXPECT_EQ(font.quality, 5) << i;
    EXPECT_EQ(font.charset, 0) << i;
    EXPECT_EQ(font.pitchAndFamily, 0x30) << i;
  }
  EXPECT_EQ(find(header, Op::Text)->font.pitchAndFamily, 0x30);
  EXPECT_EQ(find(hidden, Op::Image), nullptr) << "only beta rows carry the tag";
  // The small triangle sits inside the badge, from 12 to 6 pixels left of its right edge at 775,
  // with its point downwards.
  ASSERT_NE(find(hidden, Op::Polygon), nullptr);
  EXPECT_THAT(find(hidden, Op::Polygon)->points,
              ElementsAre(ui::Point{763, 70}, ui::Point{769, 70}, ui::Point{766, 73}));

  const auto beta = draw(3, false);  // at y 44 + 53 + 44
  EXPECT_EQ(find(beta, Op::Fill)->color, ui::kWhite);
  EXPECT_EQ(find(beta, Op::Text, 0)->color, 0u) << "a shown row's name has the default colour";
  EXPECT_EQ(find(beta, Op::RoundRect)->color, ui::Rgb(88, 149, 249));
  EXPECT_EQ(find(beta, Op::Text, 3)->text, u"Show All Versions");
  ASSERT_NE(find(beta, Op::Image), nullptr);
  // After the name "Beta" (4 characters of 6 pixels) and 10 pixels; y 8 in the row.
  EXPECT_EQ(find(beta, Op::Image)->rect, (ui::Rect::At(75 + 24 + 10, 141 + 8, 37, 14)));

  // The same row was drawn with the tag just before, so this also shows that the list keeps no
  // copy of the image between drawings.
  host_.pngResources.clear();  // no tag image: nothing drawn for it
  EXPECT_EQ(find(draw(3, false), Op::Image), nullptr);
}

}  // namespace
}  // namespace vq
