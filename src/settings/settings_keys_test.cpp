#include "settings/settings_keys.h"

#include <gtest/gtest.h>

#include <set>

#include "base/utf.h"
#include "outside/setting_store.h"
#include "platform/fake/fake_platform.h"

namespace vq {
namespace {

using namespace settings;

// A store that refuses to write the named values.
class RefusingStore final : public SettingStore {
 public:
  explicit RefusingStore(std::set<Text> refused) : refused_(std::move(refused)) {}
  bool KeyExists(TextView path) override { return tree.KeyExists(path); }
  std::int32_t CreateKey(TextView path, bool* created) override { return tree.CreateKey(path, created); }
  std::int32_t QueryValue(TextView path, TextView name, RegValue& out) override {
    return tree.QueryValue(path, name, out);
  }
  std::int32_t SetValue(TextView path, TextView name, std::uint32_t type, std::string_view data) override {
    return refused_.count(Text(name)) ? reg::kAccessDenied : tree.SetValue(path, name, type, data);
  }
  std::int32_t DeleteValue(TextView path, TextView name) override { return tree.DeleteValue(path, name); }

  MemorySettingStore tree;

 private:
  std::set<Text> refused_;
};

class SettingsKeysTest : public ::testing::Test {
 protected:
  RegValue Stored(TextView key, TextView name) {
    RegValue value;
    if (platform.settingStore.QueryValue(key.substr(1), name, value) != reg::kSuccess) value.type = 0xFFFF;
    return value;
  }

  FakePlatform platform;
};

TEST_F(SettingsKeysTest, AFreshStoreGivesTheDefaults) {
  EXPECT_FALSE(ReadNumber32(kNeedUpdateCount));
  EXPECT_FALSE(ReadNumber32(kNeedUpdateBetaCount));
  EXPECT_FALSE(ReadNumber64(kNeedUpdateTime));  // no check yet
  EXPECT_FALSE(ReadNumber32(kIsFirst));         // no check has ended
  EXPECT_FALSE(ReadText(kIsExit));              // closing ends the program
  EXPECT_FALSE(ReadText(kCheckUpdate));         // no self-update check
  EXPECT_FALSE(IsBetaHiddenStored());           // beta versions shown
  EXPECT_EQ(ServiceBaseUrl(), u"http://127.0.0.1:8660/");
  EXPECT_EQ(DownloadSiteUrl(), kDownloadSiteUrl.defaultText);

  // Reading opened each key, creating it, so the keys exist although nothing was written.
  EXPECT_TRUE(platform.settingStore.KeyExists(u"Velquist"));
  EXPECT_TRUE(platform.settingStore.KeyExists(u"UpdateDetector"));
  EXPECT_FALSE(platform.settingStore.KeyExists(u"Settings"));
  EXPECT_FALSE(ReadNumber32(kAutoVelquist));
  EXPECT_TRUE(platform.settingStore.KeyExists(u"Settings"));
}

TEST_F(SettingsKeysTest, BetaHiddenIsA34ByteTextUnderType4) {
  StoreBetaHidden();
  const RegValue value = Stored(kVelquistKey, u"IsShowBeta");
  EXPECT_EQ(value.type, 4u);
  ASSERT_EQ(value.data.size(), 34u);
  EXPECT_EQ(value.data, RegTextBytes(u"only show update"));
  EXPECT_TRUE(IsBetaHiddenStored());
  ClearBetaHidden();
  EXPECT_FALSE(IsBetaHiddenStored());
  ClearBetaHidden();  // clearing twice is harmless
  EXPECT_FALSE(IsBetaHiddenStored());
}

TEST_F(SettingsKeysTest, AnyIsShowBetaValueHidesTheBetaVersions) {
  const std::pair<std::uint32_t, std::string> foreign[] = {
      {1, RegTextBytes(u"yes")}, {3, std::string(5000, 'b')}, {4, std::string()}, {11, std::string(8, '\0')}};
  for (const auto& [type, data] : foreign) {
    platform.settingStore.CreateKey(u"Velquist", nullptr);
    platform.settingStore.SetValue(u"Velquist", u"isshowbeta", type, data);
    EXPECT_TRUE(IsBetaHiddenStored()) << "type " << type << ", " << data.size() << " bytes";
  }
}

TEST_F(SettingsKeysTest, PendingCountsAreWrittenInOrderAndRefreshOnlyAfterBoth) {
  int refreshes = 0;
  const auto refresh = [&] { ++refreshes; };
  WritePendingCounts(3, 2, refresh);
  EXPECT_EQ(ReadNumber32(kNeedUpdateCount), 3u);
  EXPECT_EQ(ReadNumber32(kNeedUpdateBetaCount), 2u);
  EXPECT_EQ(refreshes, 1);
  WritePendingCounts(0, 0, nullptr);  // no window to refresh
  EXPECT_EQ(ReadNumber32(kNeedUpdateCount), 0u);

  // The first write fails: the second is not tried and the window is not refreshed.
  RefusingStore refusesStable({u"NeedUpdateCount"});
  Platform bundle = CurrentPlatform();
  bundle.settingStore = &refusesStable;
  {
    ScopedPlatform scope(bundle);
    WritePendingCounts(5, 4, refresh);
    RegValue value;
    EXPECT_NE(refusesStable.tree.QueryValue(u"Velquist", u"NeedUpdateBetaCount", value), reg::kSuccess);
  }
  EXPECT_EQ(refreshes, 1);

  // The second write fails: the first stays written, no refresh.
  RefusingStore refusesBeta({u"NeedUpdateBetaCount"});
  bundle.settingStore = &refusesBeta;
  {
    ScopedPlatform scope(bundle);
    WritePendingCounts(5, 4, refresh);
    EXPECT_EQ(ReadNumber32(kNeedUpdateCount), 5u);
  }
  EXPECT_EQ(refreshes, 1);
}

TEST_F(SettingsKeysTest, ValuesReadBackAsWritten) {
  ASSERT_TRUE(WriteNumber64(kNeedUpdateTime, 1700000000));
  ASSERT_TRUE(WriteNumber32(kIsFirst, 0));
  ASSERT_TRUE(WriteText(kIsExit, kIsExitMinimize));
  ASSERT_TRUE(WriteText(kFirstRun, u"FirstRun"));
  EXPECT_EQ(ReadNumber64(kNeedUpdateTime), 1700000000u);
  EXPECT_EQ(Stored(kVelquistKey, u"NeedUpdateTime").type, 11u);
  EXPECT_EQ(ReadNumber32(kIsFirst), 0u);
  EXPECT_EQ(ReadText(kIsExit), Text(u"minimize"));
  EXPECT_TRUE(IsPresent(kFirstRun));
  EXPECT_TRUE(Remove(kFirstRun));
  EXPECT_FALSE(IsPresent(kFirstRun));

  // The settings dialog's own presence value lives in its key, apart from the one of "\\Velquist".
  ASSERT_TRUE(WritePresence(kDetectorIsShowBeta));
  EXPECT_EQ(Stored(kUpdateDetectorKey, u"IsShowBeta").data.size(), 34u);
  EXPECT_FALSE(IsBetaHiddenStored());
}

TEST_F(SettingsKeysTest, StoredAddressesAreUsedOnlyWhenTheyAreWebAddresses) {
  struct Case {
    const char16_t* stored;
    const char16_t* service;   // ServiceBaseUrl
    const char16_t* download;  // DownloadSiteUrl
  } cases[] = {
      {u"https://updates.example.org/api", u"https://updates.example.org/api/", u"https://updates.example.org/api"},
      {u"HTTP://127.0.0.1:9000/", u"HTTP://127.0.0.1:9000/", u"HTTP://127.0.0.1:9000/"},
      {u"http://host/get?x=1", u"http://127.0.0.1:8660/", u"http://host/get?x=1"},
      {u"ftp://host/", u"http://127.0.0.1:8660/", u"http://127.0.0.1:8660/download/"},
      {u"file:///etc/passwd", u"http://127.0.0.1:8660/", u"http://127.0.0.1:8660/download/"},
      {u"", u"http://127.0.0.1:8660/", u"http://127.0.0.1:8660/download/"},
  };
  for (const auto& c : cases) {
    WriteText(kServiceUrl, c.stored);
    WriteText(kDownloadSiteUrl, c.stored);
    EXPECT_EQ(ServiceBaseUrl(), c.service) << Utf16ToUtf8(c.stored);
    EXPECT_EQ(DownloadSiteUrl(), c.download) << Utf16ToUtf8(c.stored);
  }
}

TEST(WebAddress, AcceptsHttpAddressesWithAHostOnly) {
  const std::pair<const char16_t*, bool> cases[] = {
      {u"http://127.0.0.1:8660/", true},
      {u"https://example.org", true},
      {u"http://[::1]:8660/", true},
      {u"http://host:65535/a/b.php", true},
      {u"http://", false},
      {u"http:///path", false},
      {u"http://host:0/", false},
      {u"http://host:65536/", false},
      {u"http://host:/", false},
      {u"http://user:secret@host/", false},
      {u"http://host/a b", false},
      {u"http://host/\n", false},
      {u"http://ho\"st/", false},
      {u"javascript:alert(1)", false},
      {u" http://host/", false},
      {u"http://[::1/", false},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(IsWebAddress(text), expected) << Utf16ToUtf8(text);
  EXPECT_TRUE(IsWebAddress(u"http://host/?q", false));
  EXPECT_FALSE(IsWebAddress(u"http://host/?q", true));
  EXPECT_FALSE(IsWebAddress(u"http://host/#top", true));
}

}  // namespace
}  // namespace vq
