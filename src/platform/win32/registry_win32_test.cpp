#include <windows.h>

#include <gtest/gtest.h>

#include "platform/win32/win32_machine.h"

namespace vq {
namespace {

// The current user's keys, opened below the user's own hive, are the keys of HKEY_CURRENT_USER.
TEST(Win32Registry, TheUsersOwnHiveIsTheCurrentUsersKeys) {
  const std::wstring path = L"Software\\Tessevant\\VelquistHiveTest-" + std::to_wstring(GetCurrentProcessId());
  const Text key(path.begin(), path.end());
  Registry& registry = NativeRegistry();
  {
    auto created = registry.CreateKey(RegRoot::CurrentUser, key, reg::kAllAccess | reg::kWow64_64Key);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->SetValue(u"Probe", reg::kSz, RegTextBytes(u"hive")), reg::kSuccess);
  }
  wchar_t value[16] = {};
  DWORD size = sizeof value;
  EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, path.c_str(), L"Probe", RRF_RT_REG_SZ, nullptr, value, &size),
            ERROR_SUCCESS);
  EXPECT_STREQ(value, L"hive");
  auto opened = registry.OpenKey(RegRoot::CurrentUser, key, reg::kRead | reg::kWow64_32Key);
  ASSERT_TRUE(opened);
  EXPECT_EQ(ReadRegText(*opened, u"Probe", 255), u"hive");
  opened.reset();
  // The same key below its parent, its texts read together.
  auto parent = registry.OpenKey(RegRoot::CurrentUser, u"Software\\Tessevant", reg::kRead);
  ASSERT_TRUE(parent);
  auto below = parent->OpenSubkey(key.substr(key.rfind(u'\\') + 1), reg::kRead);
  ASSERT_TRUE(below);
  const TextView names[] = {u"Probe", u"Missing"};
  Text texts[] = {u"", u"kept"};
  below->QueryTexts(names, 2, 255, texts);
  EXPECT_EQ(texts[0], u"hive");
  EXPECT_EQ(texts[1], u"kept");
  below.reset();
  parent.reset();
  EXPECT_EQ(registry.DeleteKey(RegRoot::CurrentUser, key, 0), reg::kSuccess);
  std::int32_t status = 0;
  EXPECT_FALSE(registry.OpenKey(RegRoot::CurrentUser, key, reg::kRead, &status));
  EXPECT_EQ(status, reg::kFileNotFound);
}

}  // namespace
}  // namespace vq
