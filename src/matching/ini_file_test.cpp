/*
 * Pins down how IniFile reads, cuts and refuses its input, and how SplitList treats empty items.
 * Most cases parse bytes held in memory and query the result through GetString and SectionNames;
 * only the Read cases touch the file system. Buffer sizes are chosen so that a cut falls at a
 * known character, which makes the expected names and counts exact.
 */
#include "matching/ini_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/files.h"
#include "base/utf.h"
#include "platform/codepage.h"
#include "support/temp_dir.h"

namespace vq {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One input holds many line forms, each checked by a lookup below. The orphan line comes before
// any header, so it belongs to no section and must not disturb the rest.
TEST(IniFileTest, ReadsValuesAsTheProfileReaderHandsThemOut) {
  const IniFile ini = IniFile::Parse(
      "orphan=before any section\r\n"
      "[Foo]\r\n"
      "; a comment=not a key\r\n"
      "  alias =  Foo|Bar  \r\n"
      "ALIAS=second\r\n"
      "empty=\r\n"
      "quoted=\" spaced \"\r\n"
      "single='x'\r\n"
      "mixed=\"x'\r\n"
      "no equals sign\r\n"
      "eq=a=b\n"
      "long=abcdefghij\n"
      "[ Spaced ]\n"
      "k=v\n");
  EXPECT_EQ(ini.GetString(u"foo", u"Alias", u"d", 260), u"Foo|Bar");  // first of duplicates
  EXPECT_EQ(ini.GetString(u"Foo", u"empty", u"d", 260), u"");         // present, empty
  EXPECT_EQ(ini.GetString(u"Foo", u"missing", u"d", 260), u"d");
  EXPECT_EQ(ini.GetString(u"Missing", u"alias", u"d", 260), u"d");
  EXPECT_EQ(ini.GetString(u"Foo", u"quoted", u"", 260), u" spaced ");
  EXPECT_EQ(ini.GetString(u"Foo", u"single", u"", 260), u"x");
  // The two quote characters differ, so neither is removed.
  EXPECT_EQ(ini.GetString(u"Foo", u"mixed", u"", 260), u"\"x'");
  EXPECT_EQ(ini.GetString(u"Foo", u"eq", u"", 260), u"a=b");
  // The comment line contains "=", so this would find a value if comments were read as keys.
  EXPECT_EQ(ini.GetString(u"Foo", u"; a comment", u"d", 260), u"d");
  EXPECT_EQ(ini.GetString(u"Foo", u"long", u"", 5), u"abcd");         // buffer minus one
  EXPECT_EQ(ini.GetString(u"Foo", u"missing", u"default", 5), u"defa");
  EXPECT_EQ(ini.GetString(u" spaced ", u"k", u"", 260), u"v");        // names are not trimmed
  EXPECT_EQ(ini.GetString(u"Spaced", u"k", u"d", 260), u"d");
  EXPECT_THAT(ini.SectionNames(8449), ElementsAre(u"Foo", u" Spaced "));
}

// The "[]" header is not listed but still ends section A, so its k=0 cannot reach A. The second
// "[a]" is listed, yet its j is dropped because only the first section of a name keeps keys.
TEST(IniFileTest, ADuplicatedSectionIsListedTwiceAndReadFromTheFirst) {
  const IniFile ini = IniFile::Parse("[A]\nk=1\n[]\nk=0\n[a]\nk=2\nj=3\n");
  EXPECT_THAT(ini.SectionNames(8449), ElementsAre(u"A", u"a"));
  EXPECT_EQ(ini.GetString(u"a", u"k", u"", 260), u"1");
  EXPECT_EQ(ini.GetString(u"a", u"j", u"none", 260), u"none");
}

TEST(IniFileTest, SectionNamesAreCutToTheirBuffer) {
  const IniFile small = IniFile::Parse("[ab]\n[cd]\n[efgh]\n");
  EXPECT_THAT(small.SectionNames(12), ElementsAre(u"ab", u"cd", u"efgh"));  // 11 + final NUL fit
  // A buffer of 11 leaves 9 characters: two names with their NULs take 6, and 3 remain for "efg".
  EXPECT_THAT(small.SectionNames(11), ElementsAre(u"ab", u"cd", u"efg"));
  // A buffer of 8 leaves 6, which ends right after the NUL of "cd", so no shortened third name
  // appears.
  EXPECT_THAT(small.SectionNames(8), ElementsAre(u"ab", u"cd"));

  std::string many;
  for (int i = 0; i < 2000; ++i) many += "[S" + std::to_string(10000 + i) + "]\n";  // 7 with the NUL
  const auto names = IniFile::Parse(many).SectionNames(8449);
  // 8449 minus the two closing NULs is 8447. The 5 characters left after 1206 whole names hold
  // "S1120", the start of "S11206".
  ASSERT_EQ(names.size(), 1207u);  // 8447 = 1206 * 7 + 5
  EXPECT_EQ(names[1205], u"S11205");
  EXPECT_EQ(names[1206], u"S1120");
}

TEST(IniFileTest, DecodesEveryAcceptedEncoding) {
  const std::string utf8 = "[Caf\xC3\xA9]\nname=\xD0\x92\xD0\xB5\xD1\x80\n";
  // The same text with and without the byte order mark must read alike; a mark left in place would
  // stand before the first bracket and hide the header.
  for (const std::string& bytes : {utf8, "\xEF\xBB\xBF" + utf8}) {
    const IniFile ini = IniFile::Parse(bytes);
    EXPECT_EQ(ini.GetString(U("caf\xC3\xA9"), u"name", u"", 260), U("\xD0\x92\xD0\xB5\xD1\x80"));
  }

  const Text text = u"[Foo]\r\nname=\u0412\u0435\u0440\r\n";
  std::string utf16 = "\xFF\xFE";
  // Low byte first, as the FF FE mark announces.
  for (char16_t c : text) utf16 += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  EXPECT_EQ(IniFile::Parse(utf16).GetString(u"Foo", u"name", u"", 260), u"\u0412\u0435\u0440");

  // Not UTF-8: the narrow code page of the platform.
  const std::string ansi = "[Foo]\nname=caf\xE9\n";
  // E9 announces two more bytes but only the line feed follows, so the UTF-8 check fails. The
  // expected value goes through FromNarrow as well, so the test holds whatever the platform's code
  // page is.
  EXPECT_EQ(IniFile::Parse(ansi).GetString(u"Foo", u"name", u"", 260), FromNarrow("caf\xE9"));
}

TEST(IniFileTest, ReadFailsWhenTheFileCannotBeRead) {
  EXPECT_FALSE(IniFile::Read("/nonexistent/velquist/rule.ini", kRuleFileReadLimit).has_value());
  EXPECT_THAT(IniFile::Parse("").SectionNames(8449), IsEmpty());
  // The explicit length keeps the leading NUL, which would otherwise end the string at once. With
  // no closing bracket, no section is made.
  EXPECT_THAT(IniFile::Parse(std::string("\0\xFF[x\n", 5)).SectionNames(8449), IsEmpty());
}

TEST(IniFileTest, ASectionNameHoldingANulIsSkippedWithItsKeys) {
  // The length must be given because the name holds a NUL, where a plain literal would end.
  const IniFile ini = IniFile::Parse(std::string("[A]\nk=1\n[B\0C]\nj=2\n[D]\nk=3\n", 27));
  EXPECT_FALSE(ini.refused());
  EXPECT_THAT(ini.SectionNames(8449), ElementsAre(u"A", u"D"));
  EXPECT_EQ(ini.GetString(u"A", u"j", u"none", 260), u"none");  // not carried into the section before
  EXPECT_EQ(ini.GetString(u"D", u"k", u"", 260), u"3");
}

TEST(IniFileTest, AFilePastItsLimitsIsRefusedWhole) {
  auto sections = [](std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += "[S" + std::to_string(i) + "]\n";
    return s;
  };
  auto keys = [](std::size_t n) {
    std::string s = "[A]\n";
    // Just seven distinct keys occur, so the limit can only be reached by counting lines, not
    // stored entries.
    for (std::size_t i = 0; i < n; ++i) s += "k" + std::to_string(i % 7) + "=v\n";  // repeats count too
    return s;
  };
  // "k=" takes two of the characters, so the second line is exactly `chars` long without its line
  // feed.
  auto line = [](std::size_t chars) { return "[A]\nk=" + std::string(chars - 2, 'x') + "\n"; };
  const struct {
    const char* what;
    std::string bytes;
    bool refused;
  } cases[] = {
      {"sections at the limit", sections(IniFile::kMaxSections), false},
      {"one section more", sections(IniFile::kMaxSections + 1), true},
      {"keys at the limit", keys(IniFile::kMaxKeys), false},
      {"one key more", keys(IniFile::kMaxKeys + 1), true},
      {"a line at the limit", line(IniFile::kMaxLineChars), false},
      {"a longer line", line(IniFile::kMaxLineChars + 1), true},
      {"a long comment line", "[A]\n;" + std::string(IniFile::kMaxLineChars, 'x') + "\n", true},
  };
  for (const auto& c : cases) {
    const IniFile ini = IniFile::Parse(c.bytes);
    EXPECT_EQ(ini.refused(), c.refused) << c.what;
    // Each accepted input has at least one named section, so an empty list here means the file was
    // refused.
    EXPECT_EQ(ini.SectionNames(8449).empty(), c.refused) << c.what;
  }

  testing::TempDir dir;
  // Asserted because a failed write would also leave Read empty, and the next check would pass for
  // the wrong reason.
  ASSERT_TRUE(WriteFileAtomically(dir / "rule.ini", sections(IniFile::kMaxSections + 1)));
  EXPECT_FALSE(IniFile::Read(dir / "rule.ini", kRuleFileReadLimit).has_value());
}

TEST(IniFileTest, EveryKeyOfARepeatedSectionReadsTheFirst) {
  std::string bytes;
  for (int i = 0; i < 3000; ++i) bytes += "[Foo]\nname=" + std::to_string(i) + "\nalias=a|b\n";
  const IniFile ini = IniFile::Parse(bytes);
  // Each "Foo" takes 4 characters with its NUL. The 3 left after 2111 of them hold one more
  // complete "Foo", hence 2112.
  EXPECT_EQ(ini.SectionNames(8449).size(), 2112u);  // 8447 = 2111 * 4 + 3
  EXPECT_EQ(ini.GetString(u"FOO", u"NAME", u"", 64), u"0");
}

// n separators give n + 1 items, except that an empty text gives none.
TEST(SplitListTest, KeepsEmptyItems) {
  EXPECT_THAT(SplitList(u""), IsEmpty());
  EXPECT_THAT(SplitList(u"a"), ElementsAre(u"a"));
  EXPECT_THAT(SplitList(u"a|"), ElementsAre(u"a", u""));
  EXPECT_THAT(SplitList(u"a||b"), ElementsAre(u"a", u"", u"b"));
  EXPECT_THAT(SplitList(u"|"), ElementsAre(u"", u""));
}

}  // namespace
}  // namespace vq
