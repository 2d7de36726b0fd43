#include "matching/compare_versions.h"

#include <gtest/gtest.h>

#include "base/utf.h"

namespace vq {
namespace {

struct CompareCase {
  const char* a;
  const char* b;
  int count;
  int expected;
};

TEST(CompareVersionsTest, OrdersVersionsAndTags) {
  const CompareCase cases[] = {
      {"1.2", "1.2.0.0", -1, 0},
      {"2.0 RC1", "2.0 RC2", -1, -1},
      {"2.0 RC2", "2.0", -1, -1},
      {"2.0 beta", "2.0 rc", -1, -1},
      {"2.0 alpha", "2.0 beta", -1, -1},
      {"2.0 Final", "2.0", -1, -1},       // any other tag ranks as alpha
      {"2.0 Final", "2.0 alpha", -1, 0},
      {"1.2.3.4.5", "1.2.3.4", -1, 0},    // a fifth component is not compared
      {"10.0", "9.9.9.9", -1, 1},
      {"1.0b", "1.0", -1, 0},             // no space: no tag, "0b" counts as 0
      {"2.0 Source", "2.0 rc", -1, 0},    // "rc" occurs in "source"
      {"2.0 Beta3", "2.0 Beta12", -1, -1},
      {"2.0 Beta1.5", "2.0 Beta", -1, 0}, // a dotted tag number is 0
      {"  1.5  ", "1.5", -1, 0},
      {"1..2", "1.0.2", -1, 0},
      {"abc", "0", -1, 0},
      {"3", "3.0.0.1", -1, -1},
      {"99999999999.1", "2147483647.1", -1, 0},  // saturating
      {"2.0  3", "2.0 alpha", -1, 0},            // an empty tag field is an alpha with number 0
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompareVersions(U(c.a), U(c.b), c.count), c.expected) << c.a << " vs " << c.b;
    EXPECT_EQ(CompareVersions(U(c.b), U(c.a), c.count), -c.expected) << c.b << " vs " << c.a;
  }
}

TEST(CompareVersionsTest, CountLimitsTheKey) {
  EXPECT_EQ(CompareVersions(u"3.5.1", u"3.5.9", 2), 0);
  EXPECT_EQ(CompareVersions(u"3.5.1", u"3.5.9", 3), -1);
  EXPECT_EQ(CompareVersions(u"2.0 beta", u"2.0", 4), 0);
  EXPECT_EQ(CompareVersions(u"2.0 beta", u"2.0", 5), -1);
  EXPECT_EQ(CompareVersions(u"2.0 RC1", u"2.0 RC2", 5), 0);
  EXPECT_EQ(CompareVersions(u"1", u"2", 0), 0);
  EXPECT_EQ(CompareVersions(u"2.0 RC1", u"2.0 RC2", 99), -1);  // clamped to six
  EXPECT_EQ(CompareVersions(u"1", u"2", -5), 0);               // clamped to none
}

}  // namespace
}  // namespace vq
