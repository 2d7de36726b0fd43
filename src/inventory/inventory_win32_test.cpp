// The scan over the real system services of the Windows build (under Wine in the tests): an
// uninstall entry of the current user whose icon is one of the built PE fixtures.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "fixture_files.h"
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

}  // namespace
}  // namespace vq
