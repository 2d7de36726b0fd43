#include "inventory/shortcut_matcher.h"

#include <gtest/gtest.h>

#include <random>

#include "base/utf.h"

namespace vq {
namespace {

// The rule as written: the shortcuts in list order, the first that matches.
std::size_t Literal(const std::vector<ShortcutRecord>& shortcuts, const Text& d, const Text& i, int bitness) {
  for (std::size_t k = 0; k < shortcuts.size(); ++k) {
    const ShortcutRecord& r = shortcuts[k];
    if (bitness != -1 && bitness != r.bitness) continue;
    const Text n = ToLower(Trim(TextView(r.fileName).substr(0, r.fileName.rfind(u'.'))));
    const Text p = ToLower(Trim(r.productName));
    if ((!n.empty() && (Contains(d, n) || Contains(i, n))) || (!p.empty() && d == p)) return k;
  }
  return npos;
}

ShortcutRecord Shortcut(Text file, Text product, int bitness) {
  ShortcutRecord r;
  r.fileName = std::move(file);
  r.productName = std::move(product);
  r.bitness = bitness;
  return r;
}

TEST(ShortcutMatcher, TheFirstShortcutInListOrderWins) {
  const std::vector<ShortcutRecord> list = {
      Shortcut(u"Foo Editor Pro.lnk", u"", 0), Shortcut(u" Foo.LNK", u"", 1), Shortcut(u"editor.lnk", u"", 0),
      Shortcut(u".lnk", u"", 0),               Shortcut(u"x.lnk", u"bar suite", 1), Shortcut(u"ar.lnk", u"", 1)};
  const ShortcutMatcher m(list);
  const struct {
    const char16_t* d;
    const char16_t* i;
    int bitness;
    std::size_t expected;
  } cases[] = {
      {u"foo editor 2", u"", -1, 1},   // "foo" (index 1) comes before "editor" (2)
      {u"foo editor 2", u"", 0, 2},    // only 32-bit shortcuts
      {u"foo editor pro", u"", 0, 0},
      {u"bar suite", u"", -1, 4},      // the product name, before "ar" (5)
      {u"bar suite", u"", 0, npos},
      {u"nothing", u"c:\\p\\foo.exe", 1, 1},  // the icon holds the name
      {u"", u"", -1, npos},            // the empty name belongs to nobody
  };
  for (const auto& c : cases) {
    EXPECT_EQ(m.FirstMatch(c.d, c.i, c.bitness), c.expected) << Utf16ToUtf8(c.d);
    EXPECT_EQ(Literal(list, c.d, c.i, c.bitness), c.expected) << Utf16ToUtf8(c.d);
  }
}

TEST(ShortcutMatcher, AgreesWithTheRuleAsWrittenOnRandomNames) {
  std::mt19937 random(17);
  auto word = [&](int maxLength) {
    Text w;
    const int length = static_cast<int>(random() % static_cast<unsigned>(maxLength)) + 1;
    for (int j = 0; j < length; ++j) w.push_back(static_cast<char16_t>(u'a' + random() % 3));
    return w;
  };
  for (int round = 0; round < 50; ++round) {
    std::vector<ShortcutRecord> list;
    for (int k = 0; k < 30; ++k)
      list.push_back(Shortcut(word(4) + u".lnk", random() % 4 ? Text() : word(5), static_cast<int>(random() % 2)));
    const ShortcutMatcher m(list);
    for (int p = 0; p < 40; ++p) {
      const Text d = word(12), i = random() % 2 ? word(8) : Text();
      const int bitness = static_cast<int>(random() % 3) - 1;
      ASSERT_EQ(m.FirstMatch(d, i, bitness), Literal(list, d, i, bitness)) << Utf16ToUtf8(d) << " " << Utf16ToUtf8(i);
    }
  }
}

}  // namespace
}  // namespace vq
