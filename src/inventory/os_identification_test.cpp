/*
 * Feeds version facts into the fake platform and checks the name and bitness that come out. A
 * table covers the choice of name row by row, and two further tests cover when the R2 metric is
 * queried and what is left behind when a query fails. Each table row builds its own platform,
 * whereas the later tests change one platform between calls, which works because the lookup keeps
 * no state.
 */
#include "inventory/os_identification.h"

#include <gtest/gtest.h>

#include "base/utf.h"
#include "platform/fake/fake_platform.h"

namespace vq {
namespace {

constexpr std::uint8_t kWorkstation = 1, kServer = 3;

TEST(OsIdentification, NameTable) {
  const struct {
    // Architectures 9 and 6 are expected to count as 64-bit, 0 and 12 as 32-bit.
    int arch;
    std::uint32_t platformId;
    std::uint8_t productType;
    std::uint32_t major, minor;
    int r2;
    const char* bitness;
    const char* name;
  } cases[] = {
      {9, 2, kWorkstation, 10, 0, 0, "64bit", "Windows unknown"},
      {0, 2, kWorkstation, 10, 0, 0, "32bit", "Windows unknown"},
      {12, 2, kWorkstation, 10, 0, 0, "32bit", "Windows unknown"},  // Arm64 counts as 32-bit
      {6, 2, kServer, 6, 0, 0, "64bit", "Windows Server 2008"},
      {9, 2, kWorkstation, 6, 0, 0, "64bit", "Windows Vista"},
      {9, 2, kWorkstation, 6, 1, 0, "64bit", "Windows 7"},
      {9, 2, kServer, 6, 1, 0, "64bit", "Windows Server 2008R2"},
      {9, 2, kWorkstation, 6, 2, 0, "64bit", "Windows 8"},
      {9, 2, kServer, 6, 2, 0, "64bit", "Windows Server 2012"},
      {9, 2, kWorkstation, 6, 3, 0, "64bit", "Windows 8.1"},
      {9, 2, 2, 6, 3, 0, "64bit", "Windows Server 2012R2"},  // a domain controller is a server
      {9, 2, kWorkstation, 6, 4, 0, "64bit", ""},
      {9, 2, kWorkstation, 5, 2, 0, "64bit", "Windows XP Professional X64 Edition"},
      {0, 2, kServer, 5, 2, 1, "32bit", "Windows Server 2003 R2"},
      {0, 2, kServer, 5, 2, 0, "32bit", "Windows Server 2003"},
      {0, 2, kWorkstation, 5, 2, 1, "32bit", "Windows Server 2003 R2"},  // not x64: the R2 row
      {0, 2, kWorkstation, 5, 1, 0, "32bit", "Windows XP"},
      {0, 2, kWorkstation, 5, 0, 0, "32bit", "Windows 2000"},
      {0, 2, kServer, 5, 0, 0, "32bit", "Windows Server 2000"},
      {0, 2, kWorkstation, 5, 3, 0, "32bit", ""},
      {0, 2, kWorkstation, 4, 0, 0, "32bit", "Windows NT 4.0"},
      {0, 1, kWorkstation, 4, 0, 0, "32bit", "Windows 95"},
      {0, 0, kWorkstation, 4, 0, 0, "32bit", ""},
      {0, 1, kWorkstation, 4, 10, 0, "32bit", "Windows 98"},
      {0, 1, kWorkstation, 4, 90, 0, "32bit", "Windows Me"},
      {0, 1, kWorkstation, 4, 3, 0, "32bit", ""},
      {0, 2, kWorkstation, 3, 51, 0, "32bit", "Windows unknown"},
      {9, 2, kWorkstation, 7, 0, 0, "64bit", "Windows unknown"},
  };
  for (const auto& c : cases) {
    FakePlatform platform;
    platform.os.architecture = c.arch;
    platform.os.versionEx = OsVersionInfo{c.platformId, c.productType};
    platform.os.ntVersion = NtVersionNumbers{c.major, c.minor};
    platform.os.serverR2 = c.r2;
    Text bitness;
    EXPECT_EQ(GetOsBitnessAndName(bitness), U(c.name)) << c.major << "." << c.minor;
    EXPECT_EQ(bitness, U(c.bitness)) << c.major << "." << c.minor;
  }
}

TEST(OsIdentification, TheR2MetricIsReadOnlyWhereItDecides) {
  FakePlatform platform;
  // 6.1 is settled by the product type alone, so the metric must stay unread.
  platform.os.ntVersion = NtVersionNumbers{6, 1};
  Text bitness;
  GetOsBitnessAndName(bitness);
  EXPECT_EQ(platform.os.r2Queries, 0);
  platform.os.ntVersion = NtVersionNumbers{5, 2};
  // A server at 5.2 does reach the R2 question, and the counter must go from 0 to exactly 1.
  platform.os.versionEx = OsVersionInfo{2, kServer};
  GetOsBitnessAndName(bitness);
  EXPECT_EQ(platform.os.r2Queries, 1);
}

TEST(OsIdentification, FailuresGiveTheEmptyName) {
  FakePlatform platform;
  platform.os.versionEx.reset();
  // A marker rather than an empty text, so that an untouched argument can be told from a cleared
  // one.
  Text bitness = u"as passed";
  EXPECT_EQ(GetOsBitnessAndName(bitness), u"");
  EXPECT_EQ(bitness, u"as passed");

  platform.os.versionEx = OsVersionInfo{2, kWorkstation};
  platform.os.ntVersion.reset();
  // Cleared so that the "64bit" below can come only from this call, which sets it before finding
  // the version numbers missing. No architecture is set in this test, so the value rests on the
  // fake's default.
  bitness.clear();
  EXPECT_EQ(GetOsBitnessAndName(bitness), u"");
  EXPECT_EQ(bitness, u"64bit");

  // The 8-bit overload must give the same texts as the wide one.
  std::string narrow;
  platform.os.ntVersion = NtVersionNumbers{6, 1};
  EXPECT_EQ(GetOsBitnessAndName(narrow), "Windows 7");
  EXPECT_EQ(narrow, "64bit");
}

}  // namespace
}  // namespace vq
