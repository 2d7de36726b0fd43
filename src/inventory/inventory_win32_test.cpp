// The scan over the real system services of the Windows build (under Wine in the tests): an
// uninstall entry of the current user whose icon is one of the built PE fixtures.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>

#include "base/utf.h"
#include "fixture_files.h"
#include "support/temp_dir.h"
#include "inventory/inventory_scan.h"
#include "platform/win32/win32_machine.h"

namespace vq {
namespace {

TEST(InventoryWin32, ScansTheSystemsRegistryAndExecutables) {
  const std::wstring exe = std::filesystem::absolute(testing::BuiltFixture("pe/app32.exe")).wstring();
  const Text icon(exe.begin(), exe.end());
  const Text name = u"Velquist Test " + ToText(std::chrono::steady_clock::now().time_since_epoch().count());
  const Text key = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + name;

  ScopedPlatform scope(Win32MachineServices({}));
  Registry& registry = *CurrentPlatform().registry;
  {
    auto entry = registry.CreateKey(RegRoot::CurrentUser, key, reg::kAllAccess);
    ASSERT_TRUE(entry);
    entry->SetValue(u"DisplayName", reg::kSz, RegTextBytes(name));
    entry->SetValue(u"DisplayVersion", reg::kSz, RegTextBytes(u"1.2"));
    entry->SetValue(u"DisplayIcon", reg::kSz, RegTextBytes(u"\"" + icon + u"\""));
  }
  InventoryScan scan;
  std::vector<LocalProgram> programs;
  ScanInstalledPrograms(scan, programs);
  registry.DeleteKey(RegRoot::CurrentUser, key, 0);
  // The test prefix is made by wineboot: its desktop is the home folder, whose caches and
  // prefixes are not searched, so no root comes near its limit.
  for (const ShortcutSearchReport& search : scan.searches) EXPECT_FALSE(search.budgetSpent) << Utf16ToUtf8(search.root);

  const LocalProgram* found = nullptr;
  for (const auto& p : programs)
    if (p.DisplayName == name) found = &p;
  ASSERT_TRUE(found);
  EXPECT_EQ(found->RegPath, u"HKEY_CURRENT_USER\\" + key);
  EXPECT_EQ(found->DisplayIcon, icon);
  EXPECT_EQ(found->Bitness, 0);  // from the icon's 32-bit executable
  EXPECT_EQ(found->FileVersion, u"1.2.3.4");
  EXPECT_EQ(found->CompanyName, u"Fixture Makers");
}

Text WindowsPath(const std::filesystem::path& path) {
  const std::wstring wide = std::filesystem::absolute(path).wstring();
  return Text(wide.begin(), wide.end());
}

// The system's files with the shortcut roots moved to folders of the test.
class TestRoots final : public MachineFiles {
 public:
  std::map<int, Text> roots;
  Text SpecialFolder(int csidl) override { return roots.count(csidl) ? roots[csidl] : Text(); }
  bool FileExists(TextView path) override { return NativeMachineFiles().FileExists(path); }
  bool ListFolder(TextView folder, std::vector<FolderEntry>& entries) override {
    return NativeMachineFiles().ListFolder(folder, entries);
  }
  bool ListSearchFolder(TextView root, TextView folder, FolderListing& listing) override {
    return NativeMachineFiles().ListSearchFolder(root, folder, listing);
  }
};

TEST(InventoryWin32, TheShortcutSearchKnowsFoldersByIdAndEntersNoReparsePoint) {
  namespace fs = std::filesystem;
  vq::testing::TempDir dir;
  fs::create_directories(dir / "menu" / "sub");
  fs::create_directories(dir / "other" / "dosdevices");
  std::ofstream(dir / "other" / "system.reg") << "WINE REGISTRY Version 2\n";
  std::error_code linkError;
  fs::create_directory_symlink(dir / "menu", dir / "menu" / "sub" / "loop", linkError);

  TestRoots files;
  files.roots[shell_folder::kStartMenu] = WindowsPath(dir / "menu");
  files.roots[shell_folder::kDesktopDirectory] = WindowsPath(dir / "menu" / "sub");
  files.roots[shell_folder::kCommonDesktopDirectory] = WindowsPath(dir.path());
  Platform services = Win32MachineServices({});
  services.files = &files;
  ScopedPlatform scope(services);
  InventoryScan scan;
  CollectShortcuts(scan);
  ASSERT_EQ(scan.searches.size(), 4u);
  // The desktop root is a folder the Start Menu's search has been in.
  EXPECT_EQ(scan.searches[1].foldersSeenBefore, 1u);
  EXPECT_EQ(scan.searches[1].folders, 0u);
  // The third root holds both and another machine's prefix.
  EXPECT_EQ(scan.searches[2].otherMachines, 1u);
  if (linkError) {
    std::cout << "[ NOTE ] the folder link could not be made here: " << linkError.message() << "\n";
  } else {
    EXPECT_EQ(scan.searches[0].linksNotFollowed, 1u);
    EXPECT_EQ(scan.searches[0].folders, 2u);
  }
}

}  // namespace
}  // namespace vq
