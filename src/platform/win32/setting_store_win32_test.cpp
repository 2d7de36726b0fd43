/*
 * Runs the registry-backed store against the real registry and checks the outcome with direct
 * Win32 calls. One test applies the shared conformance checks below a temporary base key, the
 * other confirms where the native store puts its keys.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/setting_store_conformance.h"
#include "platform/win32/setting_store_win32.h"

namespace vq {
namespace {

// A base key of this test's own below HKEY_CURRENT_USER, removed afterwards.
class RegistrySettingStoreTest : public ::testing::Test {
 protected:
  // Runs after failed tests too. The result is ignored, as a test may never have created the key.
  ~RegistrySettingStoreTest() override { RegDeleteTreeW(HKEY_CURRENT_USER, base_.c_str()); }

  bool Exists(const std::wstring& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }

  // The process id keeps test runs that overlap from sharing a key.
  const std::wstring base_ = L"Software\\Tessevant\\VelquistTest-" + std::to_wstring(GetCurrentProcessId());
};

TEST_F(RegistrySettingStoreTest, BehavesLikeEveryStore) {
  auto store = OpenRegistrySettingStore(base_);
  testing::ExpectSettingStoreConformance(*store);
  EXPECT_TRUE(Exists(base_ + L"\\Velquist\\Sub"));
}

TEST_F(RegistrySettingStoreTest, TheNativeStoreIsBelowTheCurrentUsersSettingStoreKey) {
  const std::wstring name = L"VelquistProbe-" + std::to_wstring(GetCurrentProcessId());
  const Text path(name.begin(), name.end());
  bool created = false;
  ASSERT_EQ(NativeSettingStore().CreateKey(path, &created), reg::kSuccess);
  EXPECT_TRUE(created);
  const std::wstring full = L"Software\\Tessevant\\SettingStore\\" + name;
  EXPECT_TRUE(Exists(full));
  // The length is explicit because the data contains zero bytes; 05 00 00 00 is 5 in little-endian
  // order.
  ASSERT_EQ(NativeSettingStore().SetValue(path, u"Count", reg::kDword, std::string("\x05\0\0\0", 4)), reg::kSuccess);
  DWORD value = 0;
  DWORD size = sizeof value;
  // The flag makes the read fail unless the stored type is DWORD, so type and value are both
  // checked.
  EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, full.c_str(), L"Count", RRF_RT_REG_DWORD, nullptr, &value, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(value, 5u);
  // This key lies outside base_, so the fixture's destructor would not remove it.
  RegDeleteTreeW(HKEY_CURRENT_USER, full.c_str());
}

}  // namespace
}  // namespace vq
