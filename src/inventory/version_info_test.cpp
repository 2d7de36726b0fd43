/*
 * Builds version blocks from a small recipe, places them in the fake platform under one path and
 * checks what the readers return for it. The recipe holds an English and a German table with
 * partly overlapping strings, and the tests vary its translation list and fixed part to show which
 * of them each reader depends on. Bitness is checked separately through the fake's binary type.
 */
#include "inventory/version_info.h"

#include <gtest/gtest.h>

#include "binary_builders.h"
#include "platform/fake/fake_platform.h"

namespace vq {
namespace {

using testing::BuildVersionBlock;
using testing::VersionSpec;

constexpr TextView kExe = u"C:\\P\\app.exe";

VersionSpec EnglishAndGerman() {
  VersionSpec recipe;
  recipe.fileVersion = std::array<std::uint16_t, 4>{10, 0, 19041, 1};
  recipe.translations = {{0x0409, 0x04B0}, {0x0407, 0x04E4}};
  // The table names use upper-case hex while the reader asks with lower-case digits such as
  // 040904b0, so the lookup has to ignore case.
  recipe.tables = {{u"040904B0", {{u"ProductName", u"Foo"}, {u"FileVersion", u"1.0 en"}}},
                 {u"040704E4", {{u"ProductName", u"Foo DE"}, {u"CompanyName", u"Beispiel GmbH"},
                                {u"FileVersion", u""}}}};
  return recipe;
}

TEST(VersionInfo, TheLastTranslationThatHasTheStringWins) {
  FakePlatform platform;
  platform.executables.SetVersionBlock(kExe, BuildVersionBlock(EnglishAndGerman()));
  EXPECT_EQ(GetVersionString(kExe, u"CompanyName"), u"Beispiel GmbH");  // German alone has it
  EXPECT_EQ(GetVersionString(kExe, u"ProductName"), u"Foo DE");         // both: the last listed
  EXPECT_EQ(GetVersionString(kExe, u"FileVersion"), u"");                // the last one is empty
  EXPECT_EQ(GetVersionString(kExe, u"ProductVersion"), u"");
  EXPECT_EQ(GetNumericFileVersion(kExe), u"10.0.19041.1");
}

TEST(VersionInfo, TablesTheTranslationDoesNotListAreNotRead) {
  FakePlatform platform;
  VersionSpec recipe = EnglishAndGerman();
  // The German table stays in the block; dropping its translation entry alone is enough to hide
  // CompanyName.
  recipe.translations = {{0x0409, 0x04B0}};
  platform.executables.SetVersionBlock(kExe, BuildVersionBlock(recipe));
  EXPECT_EQ(GetVersionString(kExe, u"CompanyName"), u"");
  // With no translations there is no key to ask for, so the English table goes unread as well.
  recipe.translations.clear();
  platform.executables.SetVersionBlock(kExe, BuildVersionBlock(recipe));
  EXPECT_EQ(GetVersionString(kExe, u"ProductName"), u"");
}

TEST(VersionInfo, NoVersionInformationGivesEmptyTexts) {
  FakePlatform platform;
  EXPECT_EQ(GetVersionString(kExe, u"ProductName"), u"");
  EXPECT_EQ(GetNumericFileVersion(kExe), u"");
  VersionSpec noFixed = EnglishAndGerman();
  // Without the fixed part the numeric version is empty, yet the string tables are still read.
  noFixed.fileVersion.reset();
  platform.executables.SetVersionBlock(kExe, BuildVersionBlock(noFixed));
  EXPECT_EQ(GetNumericFileVersion(kExe), u"");
  EXPECT_EQ(GetVersionString(kExe, u"ProductName"), u"Foo DE");
}

TEST(VersionInfo, OnlyWindowsApplicationsHaveABitness) {
  const struct {
    std::optional<std::uint32_t> type;
    std::optional<int> bitness;
  } cases[] = {{binary_type::k32Bit, 0}, {binary_type::k64Bit, 1}, {binary_type::kDos, std::nullopt},
               {binary_type::kWow, std::nullopt}, {std::nullopt, std::nullopt}};
  for (const auto& c : cases) {
    FakePlatform platform;
    // The row without a type sets nothing, so the query has no answer for this path.
    if (c.type) platform.executables.SetBinaryType(kExe, *c.type);
    EXPECT_EQ(GetExecutableBitness(kExe), c.bitness);
  }
}

}  // namespace
}  // namespace vq
