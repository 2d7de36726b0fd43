// The limits of the shortcut search: each root has its own, and whatever a limit leaves out is
// reported with the search of its root.
#include <gtest/gtest.h>

#include "inventory/inventory_fixture.h"

namespace vq {
namespace {

using testing::FakeMachine;

constexpr TextView kMenu = u"C:\\users\\me\\Start Menu";
constexpr TextView kCommonMenu = u"C:\\ProgramData\\Start Menu";

Text Nested(TextView root, int depth) {
  Text path(root);
  for (int i = 0; i < depth; ++i) path += u"\\d" + ToText(i);
  return path;
}

TEST(ShortcutSearch, ARootThatSpendsItsFolderLimitLeavesTheOthersTheirs) {
  FakeMachine m;
  for (std::size_t i = 0; i <= kShortcutSearchMaxFolders; ++i) m.files.AddFolder(Text(kMenu) + u"\\f" + ToText(i));
  m.Exe(u"C:\\P\\app.exe", false, {{u"ProductName", u"App"}});
  m.Shortcut(Text(kCommonMenu) + u"\\App.lnk", u"C:\\P\\app.exe");

  InventoryScan scan;
  CollectShortcuts(scan);
  ASSERT_EQ(scan.shortcuts.size(), 1u);
  EXPECT_EQ(scan.shortcuts[0].folder, shell_folder::kCommonStartMenu);
  ASSERT_EQ(scan.searches.size(), 4u);
  const ShortcutSearchReport& menu = scan.searches[0];
  EXPECT_EQ(menu.folder, shell_folder::kStartMenu);
  EXPECT_TRUE(menu.budgetSpent);
  EXPECT_EQ(menu.folders, kShortcutSearchMaxFolders);
  EXPECT_FALSE(menu.firstCut.empty());
  const ShortcutSearchReport& common = scan.searches[3];
  EXPECT_FALSE(common.budgetSpent);
  EXPECT_EQ(common.shortcuts, 1u);
}

TEST(ShortcutSearch, DeepShortcutsAreFoundUpToTheDepthLimitAndTheCutIsReported) {
  const struct {
    int depth;
    bool found;
  } cases[] = {{0, true}, {24, true}, {kShortcutSearchMaxDepth, true}, {kShortcutSearchMaxDepth + 1, false}};
  for (const auto& c : cases) {
    FakeMachine m;
    m.Exe(u"C:\\P\\app.exe", false, {{u"ProductName", u"App"}});
    m.Shortcut(Nested(kMenu, c.depth) + u"\\App.lnk", u"C:\\P\\app.exe");
    InventoryScan scan;
    CollectShortcuts(scan);
    EXPECT_EQ(scan.shortcuts.size(), c.found ? 1u : 0u) << c.depth;
    EXPECT_EQ(scan.searches[0].tooDeep, c.found ? 0u : 1u) << c.depth;
    EXPECT_EQ(scan.searches[0].firstCut, c.found ? Text() : Nested(kMenu, c.depth)) << c.depth;
  }
}

}  // namespace
}  // namespace vq
