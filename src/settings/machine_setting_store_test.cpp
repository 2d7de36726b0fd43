/*
 * Checks that settings written through a MachineSettingStore end up in the right one of its two
 * stores. The fixture makes the split store the current platform's setting store, so the ordinary
 * settings functions go through it, and then asks the user's and the machine's store directly
 * where a value went. The last test calls the path and name rule on its own, without a platform.
 */
#include "settings/machine_setting_store.h"

#include <gtest/gtest.h>

#include "base/utf.h"
#include "platform/fake/fake_platform.h"
#include "settings/settings_keys.h"
#include "settings/settings_list.h"

namespace vq::settings {
namespace {

class MachineSettingStoreTest : public ::testing::Test {
 protected:
  MachineSettingStoreTest() : scope_(WithSplitStore()) {}

  // Copies the current platform and swaps only its setting store; the address of split_ goes into
  // the copy, so split_ has to outlive scope_.
  Platform WithSplitStore() {
    Platform p = CurrentPlatform();
    p.settingStore = &split_;
    return p;
  }
  static bool Has(SettingStore& store, TextView key, TextView name) {
    RegValue value;
    return store.QueryValue(key, name, value) == reg::kSuccess;
  }

  // Order matters here: split_ refers to the two stores declared above it and scope_ points to
  // split_, so scope_ is built last and torn down first.
  FakePlatform platform_;
  MemorySettingStore machine_;
  MachineSettingStore split_{platform_.settingStore, machine_};
  ScopedPlatform scope_;
};

TEST_F(MachineSettingStoreTest, OutcomeGoesToTheMachineTheRestToTheUser) {
  WritePendingCounts(3, 1, nullptr);  // written by the raw value names, as the windows do
  ASSERT_TRUE(WriteNumber64(kNeedUpdateTime, 1700000000));
  ASSERT_TRUE(WriteText(kUserFlagId, u"abc"));
  StoreBetaHidden();
  ASSERT_TRUE(WriteText(kServiceUrl, u"http://example.test/"));
  ASSERT_TRUE(WriteText(kFirstRun, u"FirstRun"));

  for (TextView name : {u"NeedUpdateCount", u"NeedUpdateBetaCount", u"NeedUpdateTime", u"UserFlagId", u"IsShowBeta"}) {
    EXPECT_TRUE(Has(machine_, u"Velquist", name)) << Utf16ToUtf8(Text(name));
    EXPECT_FALSE(Has(platform_.settingStore, u"Velquist", name)) << Utf16ToUtf8(Text(name));
  }
  EXPECT_TRUE(Has(platform_.settingStore, u"Velquist", u"ServiceUrl"));
  EXPECT_TRUE(Has(platform_.settingStore, u"UpdateDetector", u"FirstRun"));
  EXPECT_FALSE(Has(machine_, u"Velquist", u"ServiceUrl"));

  // Read back through the split store, and through the listing of the settings command.
  EXPECT_EQ(ReadNumber32(kNeedUpdateCount), 3u);
  EXPECT_TRUE(IsBetaHiddenStored());
  EXPECT_EQ(DescribeSetting(kNeedUpdateTime).value, u"1700000000");
  ClearBetaHidden();
  EXPECT_FALSE(Has(machine_, u"Velquist", u"IsShowBeta"));
  EXPECT_EQ(ReadText(kServiceUrl), u"http://example.test/");
}

TEST_F(MachineSettingStoreTest, AnotherMachineSeesNoneOfTheOutcome) {
  ASSERT_TRUE(WriteNumber32(kIsFirst, 0));
  MemorySettingStore other;
  MachineSettingStore otherSplit(platform_.settingStore, other);
  Platform p = CurrentPlatform();
  p.settingStore = &otherSplit;
  ScopedPlatform scope(p);
  // Both split stores share the user's store, so the 0 written for kIsFirst through split_ would
  // show up here if it had gone there; a missing value, not a zero, is expected.
  EXPECT_FALSE(ReadNumber32(kIsFirst));
}

TEST(BelongsToMachine, ByKeyAndNameWithoutRegardToCase) {
  EXPECT_TRUE(BelongsToMachine(u"\\Velquist", u"NeedUpdateTime"));
  EXPECT_TRUE(BelongsToMachine(u"velquist", u"checkproblem"));
  EXPECT_FALSE(BelongsToMachine(u"Velquist", u"ServiceUrl"));
  EXPECT_FALSE(BelongsToMachine(u"UpdateDetector", u"IsShowBeta"));  // the settings dialog's copy is the user's
  EXPECT_FALSE(BelongsToMachine(u"Vel Quist", u"UpdateVersion"));   // the catalogue is shared
}

}  // namespace
}  // namespace vq::settings
