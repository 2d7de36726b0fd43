#include "shell/check_outcome.h"

#include <gtest/gtest.h>

#include "outside/string_catalog.h"
#include "pipeline/update_records.h"
#include "platform/fake/fake_platform.h"
#include "platform/fake/fake_setting_store.h"
#include "settings/settings_keys.h"

namespace vq {
namespace {

TEST(StaleRule, TwelveHoursIsStillFresh) {
  EXPECT_FALSE(IsStale(1000, 1000 + 43200));
  EXPECT_TRUE(IsStale(1000, 1000 + 43201));
}

TEST(StoredOutcome, FreshOnlyWithCountsAndARecentCheck) {
  FakePlatform platform;
  const std::int64_t now = 1'800'000'000;
  auto o = ReadStoredOutcome(now);
  EXPECT_TRUE(o.IsFirst);  // nothing stored
  EXPECT_FALSE(o.Stale);
  EXPECT_FALSE(o.Fresh());

  settings::WriteNumber32(settings::kIsFirst, 0);
  // Only the stable count is set; one count other than 0 is enough for Fresh.
  settings::WriteNumber32(settings::kNeedUpdateCount, 2);
  settings::WriteNumber64(settings::kNeedUpdateTime, now - 43200);
  o = ReadStoredOutcome(now);
  EXPECT_FALSE(o.IsFirst);
  EXPECT_TRUE(o.Fresh());
  EXPECT_EQ(o.LastStableCount, 2u);

  settings::WriteNumber64(settings::kNeedUpdateTime, now - 43201);
  EXPECT_TRUE(ReadStoredOutcome(now).Stale);
  EXPECT_FALSE(ReadStoredOutcome(now).Fresh());

  settings::WriteNumber64(settings::kNeedUpdateTime, 0);  // a time of 0 is a first start
  o = ReadStoredOutcome(now);
  EXPECT_TRUE(o.IsFirst);
  EXPECT_FALSE(o.Stale);

  // The time is current again, so the zero counts alone make the outcome not fresh.
  settings::WriteNumber64(settings::kNeedUpdateTime, now);
  settings::WriteNumber32(settings::kNeedUpdateCount, 0);
  EXPECT_FALSE(ReadStoredOutcome(now).Fresh());  // nothing to show
}

TEST(StoreCheckOutcome, StoresCountsAddressTimeAndProblem) {
  FakePlatform platform;
  Summary().Set({u"3", u"2", u"1", u"http://svc/r/id/"});
  int refreshed = 0;
  std::vector<std::string> notStored;
  const auto o = StoreCheckOutcome(1'800'000'123, u"4001171", notStored, [&] { ++refreshed; });
  EXPECT_TRUE(notStored.empty());
  EXPECT_EQ(refreshed, 1);
  EXPECT_EQ(o.Stable, 2);
  EXPECT_EQ(o.Beta, 1);
  EXPECT_TRUE(o.HasUpdates());
  EXPECT_EQ(settings::ReadNumber32(settings::kIsFirst), 0u);
  EXPECT_EQ(settings::ReadNumber32(settings::kNeedUpdateCount), 2u);
  EXPECT_EQ(settings::ReadNumber32(settings::kNeedUpdateBetaCount), 1u);
  EXPECT_EQ(settings::ReadText(settings::kVelquistUrl), Text(u"http://svc/r/id/"));
  EXPECT_EQ(settings::ReadNumber64(settings::kNeedUpdateTime), 1'800'000'123u);
  EXPECT_EQ(settings::ReadText(settings::kCheckProblem), Text(u"4001171"));

  Summary().Reset();  // an empty address is stored too, and no problem removes the old one
  EXPECT_FALSE(StoreCheckOutcome(1, u"", notStored).HasUpdates());
  EXPECT_TRUE(notStored.empty());
  EXPECT_EQ(settings::ReadText(settings::kVelquistUrl), Text(u""));
  EXPECT_FALSE(settings::IsPresent(settings::kCheckProblem));
  StoreCheckOutcome(2, u"", notStored);  // nothing to remove is no failure
  EXPECT_TRUE(notStored.empty());
}

// Every value is tried, and each one the store refuses is named; the summary is the check's.
TEST(StoreCheckOutcome, NamesTheValuesTheStoreRefused) {
  FakePlatform platform;
  RefusingSettingStore refusing;
  Platform bundle = CurrentPlatform();
  bundle.settingStore = &refusing;
  ScopedPlatform scope(bundle);
  Summary().Set({u"3", u"2", u"1", u"http://svc/r/id/"});
  int refreshed = 0;
  std::vector<std::string> notStored;
  const auto o = StoreCheckOutcome(7, u"4001170", notStored, [&] { ++refreshed; });
  EXPECT_EQ(o.Stable, 2);
  EXPECT_EQ(o.ResultsUrl, u"http://svc/r/id/");
  EXPECT_EQ(refreshed, 0);
  EXPECT_EQ(notStored, (std::vector<std::string>{"IsFirst", "NeedUpdateCount/NeedUpdateBetaCount", "VelquistURL",
                                                 "NeedUpdateTime", "CheckProblem"}));
  EXPECT_TRUE(refusing.tree.root().children.empty());
}

// One value refused at a time: that one is named, every other is stored all the same (the beta
// count is written only after the other count).
TEST(StoreCheckOutcome, NamesEachRefusedValueAndStoresTheRest) {
  struct Case {
    const char16_t* refused;
    const char* named;
    bool countsStored;
  } cases[] = {
      {u"IsFirst", "IsFirst", true},
      {u"NeedUpdateCount", "NeedUpdateCount/NeedUpdateBetaCount", false},
      {u"NeedUpdateBetaCount", "NeedUpdateCount/NeedUpdateBetaCount", false},
      {u"VelquistURL", "VelquistURL", true},
      {u"NeedUpdateTime", "NeedUpdateTime", true},
      {u"CheckProblem", "CheckProblem", true},
  };
  for (const Case& c : cases) {
    FakePlatform platform;
    RefusingSettingStore refusing;
    refusing.only = c.refused;
    Platform bundle = CurrentPlatform();
    bundle.settingStore = &refusing;
    ScopedPlatform scope(bundle);
    Summary().Set({u"3", u"2", u"1", u"http://svc/r/id/"});
    int refreshed = 0;
    std::vector<std::string> notStored;
    StoreCheckOutcome(7, u"4001170", notStored, [&] { ++refreshed; });
    EXPECT_EQ(notStored, std::vector<std::string>{c.named}) << c.named;
    EXPECT_EQ(refreshed, c.countsStored ? 1 : 0) << c.named;
    const bool isFirst = Text(c.refused) == u"IsFirst", url = Text(c.refused) == u"VelquistURL",
               time = Text(c.refused) == u"NeedUpdateTime", problem = Text(c.refused) == u"CheckProblem";
    EXPECT_EQ(settings::IsPresent(settings::kIsFirst), !isFirst) << c.named;
    EXPECT_EQ(settings::ReadNumber32(settings::kNeedUpdateCount) == 2u, Text(c.refused) != u"NeedUpdateCount")
        << c.named;
    EXPECT_EQ(settings::ReadText(settings::kVelquistUrl) == u"http://svc/r/id/", !url) << c.named;
    EXPECT_EQ(settings::ReadNumber64(settings::kNeedUpdateTime) == 7u, !time) << c.named;
    EXPECT_EQ(settings::ReadText(settings::kCheckProblem) == u"4001170", !problem) << c.named;
  }
}

TEST(BuildSummaryText, PicksTheTextByCountsAndInsertsThem) {
  FakePlatform platform;
  // Without the variable the path is relative, so the test must then be started from the source
  // root.
  const std::string source = std::getenv("VELQUIST_SOURCE_DIR") ? std::getenv("VELQUIST_SOURCE_DIR") : ".";
  ASSERT_TRUE(LoadCatalog(std::filesystem::path(source) / "resources" / "lang"));
  struct Case {
    int s, b;
    const char16_t* id;
    const char16_t* i1;
    const char16_t* i2;
  };
  const Case cases[] = {
      {0, 0, u"4001030", u"", u""}, {1, 0, u"4001022", u"", u""},  {2, 0, u"4001023", u"2", u""},
      {0, 1, u"4001024", u"", u""}, {1, 1, u"4001026", u"", u""},  {7, 1, u"4001028", u"7", u""},
      {0, 4, u"4001025", u"4", u""}, {1, 4, u"4001027", u"4", u""}, {5, 3, u"4001029", u"5", u"3"},
  };
  for (const auto& c : cases) {
    // The expected text comes from the same catalog, so rewording it does not break the test; the
    // choice of id and inserts is what is checked.
    const Text expected = GetText(c.id, c.i1, c.i2);
    EXPECT_EQ(BuildSummaryText(c.s, c.b), expected) << c.s << "," << c.b;
  }
  // The comparisons above would hold even if GetText dropped its inserts; this shows that a count
  // does reach the text.
  EXPECT_NE(BuildSummaryText(5, 3).find(u'5'), Text::npos);
  UnloadCatalog();
}

}  // namespace
}  // namespace vq
