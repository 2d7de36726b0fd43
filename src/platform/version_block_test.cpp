/*
 * Exercises version block lookups on blocks put together from a recipe: whole ones, one without
 * fixed file information, ones cut short and ones whose length fields lie. The single lookup is
 * tested first against literal values and then serves as the reference for the batch queries.
 * Those are compared with it on every prefix of a block, from no bytes to all of them, so that
 * both must stop at the same broken node.
 */
#include "platform/version_block.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "binary_builders.h"

namespace vq {
namespace {

using testing::BuildVersionBlock;
using testing::VersionSpec;

// The two tables differ on purpose: FileVersion is only in the first, CompanyName only in the
// second, and ProductName in both with different texts, so an answer shows which table it came
// from.
VersionSpec TwoLanguages() {
  VersionSpec recipe;
  recipe.fileVersion = std::array<std::uint16_t, 4>{10, 0, 19041, 1};
  recipe.translations = {{0x0409, 0x04B0}, {0x0407, 0x04B0}};
  recipe.tables = {{u"040904B0", {{u"ProductName", u"Foo"}, {u"FileVersion", u"10.0 (en)"}}},
                 {u"040704b0", {{u"ProductName", u"Foo DE"}, {u"CompanyName", u"Beispiel GmbH"}}}};
  return recipe;
}

TEST(VersionBlock, FindsValuesByPathWithoutRegardToCase) {
  const std::string block = BuildVersionBlock(TwoLanguages());
  EXPECT_EQ(QueryVersionText(block, u"\\StringFileInfo\\040904b0\\ProductName"), u"Foo");
  EXPECT_EQ(QueryVersionText(block, u"\\stringfileinfo\\040904B0\\productname"), u"Foo");
  EXPECT_EQ(QueryVersionText(block, u"\\StringFileInfo\\040704b0\\CompanyName"), u"Beispiel GmbH");
  EXPECT_EQ(QueryVersionText(block, u"\\StringFileInfo\\040904b0\\CompanyName"), std::nullopt);
  EXPECT_EQ(QueryVersionText(block, u"\\StringFileInfo\\041104b0\\ProductName"), std::nullopt);

  const auto translation = QueryVersionValue(block, u"\\VarFileInfo\\Translation");
  ASSERT_TRUE(translation);
  EXPECT_EQ(*translation, std::string("\x09\x04\xB0\x04\x07\x04\xB0\x04", 8));

  const auto fixed = QueryVersionValue(block, u"\\");
  ASSERT_TRUE(fixed);
  ASSERT_EQ(fixed->size(), 52u);
  // The 8 bytes skipped are the signature and structure version. 10.0 is the word 0x000A0000,
  // stored low byte first as 00 00 0A 00; 19041.1 is 0x4A610001, stored as 01 00 61 4A.
  EXPECT_EQ(fixed->substr(8, 8), std::string("\x00\x00\x0A\x00\x01\x00\x61\x4A", 8));
}

TEST(VersionBlock, ABlockWithoutFixedInfoHasAnEmptyRootValue) {
  VersionSpec recipe;
  recipe.fileVersion.reset();
  const std::string block = BuildVersionBlock(recipe);
  const auto fixed = QueryVersionValue(block, u"\\");
  // An empty value is not a missing one: the root node exists, so the optional holds a view of
  // length zero.
  ASSERT_TRUE(fixed);
  EXPECT_TRUE(fixed->empty());
}

TEST(VersionBlock, TruncatedOrLyingBlocksGiveNothingAndNeverReadOutside) {
  const std::string block = BuildVersionBlock(TwoLanguages());
  for (std::size_t n = 0; n < block.size(); ++n) {
    const std::string cut = block.substr(0, n);
    // Every answer must come from inside the cut block.
    const auto value = QueryVersionValue(cut, u"\\StringFileInfo\\040704b0\\CompanyName");
    if (value) {
      EXPECT_LE(value->data() + value->size(), cut.data() + cut.size());
    }
    QueryVersionText(cut, u"\\VarFileInfo\\Translation");
  }
  // A length field of zero or one that points past the end ends the walk.
  std::string zero = block;
  // The block opens with the root's own 16-bit length, so these two bytes set it to 0 here and to
  // 65535 below.
  zero[0] = zero[1] = 0;
  EXPECT_EQ(QueryVersionValue(zero, u"\\"), std::nullopt);
  std::string big = block;
  big[0] = big[1] = '\xFF';
  EXPECT_EQ(QueryVersionValue(big, u"\\"), std::nullopt);
  // A text value claiming more characters than its node holds is cut to the node.
  std::string liar = BuildVersionBlock(TwoLanguages());
  // The key as UTF-16 bytes, low byte first. The explicit 22 is needed because the literal would
  // otherwise end at its first NUL, after "P".
  const std::size_t at = liar.find(std::string("P\0r\0o\0d\0u\0c\0t\0N\0a\0m\0e\0", 22));
  ASSERT_NE(at, std::string::npos);
  // Three 16-bit fields precede a key: wLength, wValueLength and wType. The low byte of the second
  // is therefore 4 bytes before the key, and 0xFF there claims at least 255 characters.
  liar[at - 4] = '\xFF';  // wValueLength of the first "ProductName"
  EXPECT_EQ(QueryVersionText(liar, u"\\StringFileInfo\\040904b0\\ProductName"), u"Foo");
}

TEST(VersionBlock, TheStringsOfATableAtOnceAnswerAsEachAlone) {
  VersionSpec recipe = TwoLanguages();
  recipe.tables[0].strings.push_back({u"productname", u"second"});  // the first of a key counts
  const std::string block = BuildVersionBlock(recipe);
  // Two names found, one of them in another case, one that only the other table has, and one that
  // is merely the beginning of a key and must not match it.
  const TextView names[] = {u"ProductName", u"FILEVERSION", u"CompanyName", u"Product"};
  const Text table = u"\\StringFileInfo\\040904b0";
  // Every cut of the block, so that a broken node ends both the same way.
  for (std::size_t n = 0; n <= block.size(); ++n) {
    const std::string cut = block.substr(0, n);
    // The filler shows that a name without a string leaves its output untouched.
    Text together[4] = {u"kept", u"kept", u"kept", u"kept"};
    MakeVersionResource(cut)->QueryTexts(table, names, together, 4);
    for (int i = 0; i < 4; ++i) {
      const auto alone = QueryVersionText(cut, table + u"\\" + Text(names[i]));
      EXPECT_EQ(together[i], alone.value_or(u"kept")) << "cut at " << n << ", " << i;
    }
  }
  // Equal answers could also mean that both ways found nothing, so the whole block is checked
  // against literal texts too.
  Text full[4];
  MakeVersionResource(block)->QueryTexts(table, names, full, 4);
  EXPECT_EQ(full[0], u"Foo");
  EXPECT_EQ(full[1], u"10.0 (en)");
}

TEST(VersionBlock, TheTranslatedStringsAtOnceAnswerAsTableByTable) {
  VersionSpec recipe = TwoLanguages();
  recipe.translations.push_back({0x0C0A, 0x04B0});  // listed, but no such table
  const std::string block = BuildVersionBlock(recipe);
  const TextView names[] = {u"ProductName", u"FileVersion", u"CompanyName"};
  for (std::size_t n = 0; n <= block.size(); ++n) {
    const std::string cut = block.substr(0, n);
    // Table by table: each table the translation lists, the last that has a string winning.
    Text expected[3];
    if (const auto pairs = QueryVersionValue(cut, u"\\VarFileInfo\\Translation")) {
      for (std::size_t at = 0; at + 4 <= pairs->size(); at += 4) {
        char key[9];
        // Without the casts a byte such as 0xB0 could be negative as a char and spoil the upper
        // bits.
        const auto u16 = [&](std::size_t i) { return static_cast<unsigned char>((*pairs)[i]) | static_cast<unsigned char>((*pairs)[i + 1]) << 8; };
        // The pair 0x0409, 0x04B0 gives "040904b0": eight digits, and a ninth place for the NUL,
        // which the Text below leaves out.
        std::snprintf(key, sizeof key, "%04x%04x", u16(at), u16(at + 2));
        for (int i = 0; i < 3; ++i)
          if (auto text = QueryVersionText(cut, u"\\StringFileInfo\\" + Text(key, key + 8) + u"\\" + Text(names[i])))
            expected[i] = *text;
      }
    }
    Text together[3];
    ASSERT_TRUE(MakeVersionResource(cut)->QueryTranslatedTexts(names, together, 3));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(together[i], expected[i]) << "cut at " << n << ", " << i;
  }
  Text full[3];
  MakeVersionResource(block)->QueryTranslatedTexts(names, full, 3);
  // The second listed table replaces ProductName but has no FileVersion, so the first table's
  // stays; the third pair has no table and changes nothing.
  EXPECT_EQ(full[0], u"Foo DE");
  EXPECT_EQ(full[1], u"10.0 (en)");
  EXPECT_EQ(full[2], u"Beispiel GmbH");
}

}  // namespace
}  // namespace vq
