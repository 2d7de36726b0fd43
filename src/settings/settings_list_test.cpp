/*
 * Checks the settings list against a fake platform: names are resolved to settings, new values are
 * validated and written, and the result is read back as it would be shown. A typical test changes
 * a setting, then describes it and compares both the shown text and the flag that tells a stored
 * value from a default. Refused input has to leave an explanation in the error text.
 */
#include "settings/settings_list.h"

#include <gtest/gtest.h>

#include "base/files.h"
#include "base/utf.h"
#include "outside/string_catalog.h"
#include "platform/fake/fake_platform.h"
#include "support/temp_dir.h"

namespace vq::settings {
namespace {

class SettingsListTest : public ::testing::Test {
 protected:
  // No test names this member; it has to be alive while the settings calls run. GoogleTest builds
  // a new fixture for each test.
  FakePlatform platform;
};

TEST_F(SettingsListTest, AFreshStoreShowsExactlyTheDefaults) {
  // Rows are compared with AllSettings() by position, so a setting added to or moved in that list
  // needs its row at the same index here.
  const std::pair<const char16_t*, const char16_t*> expected[] = {
      {u"Separate", u"1"},
      {u"Velquist\\NeedUpdateCount", u"0"},
      {u"Velquist\\NeedUpdateBetaCount", u"0"},
      {u"Velquist\\VelquistURL", u""},
      {u"Velquist\\NeedUpdateTime", u"0"},
      {u"Velquist\\IsFirst", u"1"},
      {u"Velquist\\IsShowBeta", u"absent"},
      {u"Velquist\\UserFlagId", u""},
      {u"Velquist\\ServiceUrl", u"http://127.0.0.1:8660/"},
      {u"Velquist\\DownloadSiteUrl", u"http://127.0.0.1:8660/download/"},
      {u"UpdateDetector\\IsExit", u""},
      {u"UpdateDetector\\CheckUpdate", u""},
      {u"UpdateDetector\\Languag", u"English"},
      {u"UpdateDetector\\FirstRun", u""},
      {u"UpdateDetector\\IsShowBeta", u"absent"},
      {u"Settings\\AutoVelquist", u"1"},
      {u"Vel Quist\\UpdateVersion", u"0"},
  };
  // The loop indexes AllSettings() by the table's length, so a size mismatch has to end the test
  // first.
  ASSERT_EQ(AllSettings().size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const Setting& setting = *AllSettings()[i];
    EXPECT_EQ(QualifiedName(setting), expected[i].first);
    const auto state = DescribeSetting(setting);
    EXPECT_FALSE(state.stored) << Utf16ToUtf8(expected[i].first);
    EXPECT_EQ(state.value, expected[i].second) << Utf16ToUtf8(expected[i].first);
  }
}

TEST_F(SettingsListTest, FindsSettingsByQualifiedOrUniqueName) {
  Text error;
  EXPECT_EQ(FindSetting(u"NeedUpdateCount", error), &kNeedUpdateCount);
  // Letter case is ignored, and a slash may stand for the backslash between key and name.
  EXPECT_EQ(FindSetting(u"velquist/needupdatecount", error), &kNeedUpdateCount);
  EXPECT_EQ(FindSetting(u"Vel Quist\\UpdateVersion", error), &kUpdateVersion);
  EXPECT_EQ(FindSetting(u"UpdateDetector/IsShowBeta", error), &kDetectorIsShowBeta);
  EXPECT_EQ(FindSetting(u"Separate", error), &kSeparate);

  EXPECT_EQ(FindSetting(u"IsShowBeta", error), nullptr);  // in two keys
  // The error for an ambiguous name lists both qualified names, so the user can repeat the request
  // with one of them.
  EXPECT_NE(error.find(u"Velquist\\IsShowBeta"), Text::npos);
  EXPECT_NE(error.find(u"UpdateDetector\\IsShowBeta"), Text::npos);
  EXPECT_EQ(FindSetting(u"NoSuchThing", error), nullptr);
  EXPECT_NE(error.find(u"NoSuchThing"), Text::npos);
}

TEST_F(SettingsListTest, ChangesAreCheckedBeforeAnythingIsWritten) {
  // Accepted input may be shown in another form: choices take their listed spelling, so "notify"
  // becomes "Notify", and a flag turns "on" into "present".
  struct Case {
    const Setting* setting;
    const char16_t* input;
    const char16_t* shown;  // nullptr: refused
  } cases[] = {
      {&kNeedUpdateCount, u"42", u"42"},
      {&kNeedUpdateCount, u"4294967295", u"4294967295"},
      {&kNeedUpdateCount, u"4294967296", nullptr},
      {&kNeedUpdateCount, u"-1", nullptr},
      {&kNeedUpdateCount, u"many", nullptr},
      {&kNeedUpdateCount, u"", nullptr},
      {&kNeedUpdateTime, u"18446744073709551615", u"18446744073709551615"},
      {&kNeedUpdateTime, u"18446744073709551616", nullptr},
      {&kIsExit, u"MINIMIZE", u"minimize"},
      {&kIsExit, u"Exit Program", u"exit program"},
      {&kIsExit, u"close", nullptr},
      {&kCheckUpdate, u"notify", u"Notify"},
      {&kCheckUpdate, u"Never", nullptr},
      {&kIsShowBeta, u"on", u"present"},
      {&kIsShowBeta, u"off", u"absent"},
      {&kIsShowBeta, u"maybe", nullptr},
      {&kServiceUrl, u"http://127.0.0.1:9000/", u"http://127.0.0.1:9000/"},
      {&kServiceUrl, u"http://127.0.0.1:9000/?x=1", nullptr},
      {&kServiceUrl, u"127.0.0.1:9000", nullptr},
      {&kDownloadSiteUrl, u"https://example.org/get?x=1", u"https://example.org/get?x=1"},
      {&kDownloadSiteUrl, u"javascript:alert(1)", nullptr},
      {&kVelquistUrl, u"", u""},
      {&kVelquistUrl, u"not an address", nullptr},
      {&kUserFlagId, u"abc-123", u"abc-123"},
  };
  // The cases share one store and run in order, so a refused row is checked against what earlier
  // rows left: 4294967296 is one above the 32-bit maximum, and the count must still read
  // 4294967295.
  for (const auto& c : cases) {
    const std::string label = Utf16ToUtf8(QualifiedName(*c.setting)) + " := \"" + Utf16ToUtf8(c.input) + "\"";
    const auto before = DescribeSetting(*c.setting);
    Text error;
    const bool accepted = ChangeSetting(*c.setting, c.input, error);
    const auto after = DescribeSetting(*c.setting);
    if (c.shown) {
      EXPECT_TRUE(accepted) << label << ": " << Utf16ToUtf8(error);
      EXPECT_EQ(after.value, c.shown) << label;
    } else {
      EXPECT_FALSE(accepted) << label;
      EXPECT_FALSE(error.empty()) << label;
      EXPECT_EQ(after.value, before.value) << label;
      // A refusal must not turn a default into a stored value either, even if the shown text
      // stayed the same.
      EXPECT_EQ(after.stored, before.stored) << label;
    }
  }
  Text error;
  EXPECT_FALSE(ChangeSetting(kUserFlagId, Text(500, u'x'), error));  // would not read back
  EXPECT_TRUE(ChangeSetting(kUserFlagId, Text(499, u'x'), error));
  EXPECT_EQ(DescribeSetting(kUserFlagId).value.size(), 499u);
  EXPECT_FALSE(DescribeSetting(kUserFlagId).unreadable);
}

TEST_F(SettingsListTest, ATextTooLongForItsBufferShowsAsUnreadableNotAsEmpty) {
  ASSERT_TRUE(WriteText(kVelquistUrl, Text(600, u'x')));  // as another program may have left it
  const auto state = DescribeSetting(kVelquistUrl);
  EXPECT_TRUE(state.stored);
  EXPECT_TRUE(state.unreadable);
  // The value then carries a description with the stored size: 600 characters and a terminator are
  // 601 units of two bytes, 1202 in all.
  EXPECT_NE(state.value.find(u"1202 bytes"), Text::npos) << Utf16ToUtf8(state.value);
}

TEST_F(SettingsListTest, ResetBringsTheDefaultBack) {
  Text error;
  ASSERT_TRUE(ChangeSetting(kAutoVelquist, u"0", error));
  EXPECT_EQ(DescribeSetting(kAutoVelquist).value, u"0");
  EXPECT_TRUE(DescribeSetting(kAutoVelquist).stored);
  EXPECT_TRUE(ResetSetting(kAutoVelquist));
  EXPECT_FALSE(DescribeSetting(kAutoVelquist).stored);
  EXPECT_EQ(DescribeSetting(kAutoVelquist).value, u"1");
  EXPECT_TRUE(ResetSetting(kAutoVelquist));  // nothing left to remove
}

TEST_F(SettingsListTest, LanguagesAreThoseTheCatalogOffers) {
  testing::TempDir temp;
  ASSERT_TRUE(WriteFileAtomically(temp / "lang" / "en.lang", "language=English\n"));
  ASSERT_TRUE(WriteFileAtomically(temp / "lang" / "de.lang", "language=Deutsch\n"));
  ASSERT_TRUE(LoadCatalog(temp / "lang"));
  Text error;
  EXPECT_TRUE(ChangeSetting(kLanguag, u"deutsch", error));
  EXPECT_EQ(DescribeSetting(kLanguag).value, u"Deutsch");
  // The code matches the file name without its extension; the setting then shows the language's
  // name, not the code.
  EXPECT_TRUE(ChangeSetting(kLanguag, u"en", error));  // by its code
  EXPECT_EQ(DescribeSetting(kLanguag).value, u"English");
  EXPECT_FALSE(ChangeSetting(kLanguag, u"Klingon", error));
  EXPECT_NE(error.find(u"Deutsch"), Text::npos);
  // The catalog is not part of the fixture, so it is unloaded here to keep it from reaching later
  // tests.
  UnloadCatalog();
}

}  // namespace
}  // namespace vq::settings
