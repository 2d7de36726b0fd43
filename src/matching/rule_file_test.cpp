/*
 * Parses rule files given as strings and checks the resulting sections, then looks up rules by the
 * names of those sections. The lookup tests pass their own RuleSet, except the last, which goes
 * through the process-wide set. The name index is also compared with a plain search over random
 * words.
 */
#include "matching/rule_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

#include "base/utf.h"
#include "matching/find_rule.h"
#include "matching/find_rule_index.h"
#include "matching/ini_file.h"

namespace vq {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Parses the text in memory, so these tests need neither a file nor a platform folder.
RuleSet Rules(const std::string& ini) { return ReadRuleSet(IniFile::Parse(ini)); }

TEST(ReadRuleSetTest, AbsentKeysTakeTheirDefaults) {
  const RuleSet rules = Rules("[Foo]\n");
  ASSERT_EQ(rules.size(), 1u);
  const RuleSection& r = rules.sections()[0];
  EXPECT_EQ(r.sectionName, u"Foo");
  EXPECT_FALSE(r.hasAlias);
  EXPECT_FALSE(r.hasExclude);
  EXPECT_TRUE(r.delVerAfter);
  EXPECT_FALSE(r.noDelBigVer);
  EXPECT_FALSE(r.useNormFileVer);
  EXPECT_THAT(r.findVerOrder, IsEmpty());
  EXPECT_THAT(r.specialKeep, IsEmpty());
  EXPECT_EQ(r.name, u"");
}

// The name of 70 characters comes back with 63, since its buffer of 64 includes the terminator. A
// bar at the end of a list adds an empty item, while regValueAsVer keeps its bars because it is
// read as plain text. Any non-zero number sets a flag, as the 7 does.
TEST(ReadRuleSetTest, ReadsEveryKeyWithItsBuffer) {
  const RuleSet rules = Rules(
      "[-SelfInfo-]\nver=12\n"
      "[Foo]\n"
      "alias=Foo|\nexclude=Lite\nname=" + std::string(70, 'n') + "\n"
      "delVerAfter=0\nspecialDelWith=a|b\nspecialDelAfter=c\nspecialReplaceWithLast=-|| \n"
      "specialKeep=Demo\nNoDelBigVer=1\nfindVerOrder=4321\nformatNameRenameFrom=x\n"
      "formatNameRenameTo=y\nformatVersionReviseFrom=1\nformatVersionReviseTo=2\nuseNormFileVer=7\n"
      "regValueAsVer=HKEY_LOCAL_MACHINE|Software\\Foo|Ver\nreserveExe=bin\\foo.exe\n");
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules.sections()[0].sectionName, u"-SelfInfo-");  // also an ordinary rule
  const RuleSection& r = rules.sections()[1];
  EXPECT_TRUE(r.hasAlias);
  EXPECT_THAT(r.alias, ElementsAre(u"Foo", u""));
  EXPECT_TRUE(r.hasExclude);
  EXPECT_THAT(r.exclude, ElementsAre(u"Lite"));
  EXPECT_EQ(r.name, Text(63, u'n'));
  EXPECT_FALSE(r.delVerAfter);
  EXPECT_THAT(r.specialDelWith, ElementsAre(u"a", u"b"));
  EXPECT_THAT(r.specialDelAfter, ElementsAre(u"c"));
  EXPECT_THAT(r.specialReplaceWithLast, ElementsAre(u"-", u"", u""));  // the value is trimmed
  EXPECT_THAT(r.specialKeep, ElementsAre(u"Demo"));
  EXPECT_TRUE(r.noDelBigVer);
  EXPECT_THAT(r.findVerOrder, ElementsAre(4, 3, 2, 1));
  EXPECT_THAT(r.formatNameRenameFrom, ElementsAre(u"x"));
  EXPECT_THAT(r.formatNameRenameTo, ElementsAre(u"y"));
  EXPECT_THAT(r.formatVersionReviseFrom, ElementsAre(u"1"));
  EXPECT_THAT(r.formatVersionReviseTo, ElementsAre(u"2"));
  EXPECT_TRUE(r.useNormFileVer);
  EXPECT_EQ(r.regValueAsVer, u"HKEY_LOCAL_MACHINE|Software\\Foo|Ver");
  EXPECT_EQ(r.reserveExe, u"bin\\foo.exe");
}

// One value is tried as a flag and as an order. "12345" is a true flag, because its first four
// characters are a non-zero number, but no order: that buffer holds all five characters, and
// exactly four are required. "1205" fails on the 0, and the digits before it are dropped too.
TEST(ReadRuleSetTest, FlagsAndSourceOrdersAreParsedStrictly) {
  struct Case {
    const char* value;
    bool flag;
    std::vector<int> order;
  } cases[] = {
      {"1234", true, {1, 2, 3, 4}},
      {"1123", true, {1, 1, 2, 3}},
      {"12345", true, {}},
      {"4,3,2,1", true, {}},
      {"1205", true, {}},
      {"", false, {}},
      {"0", false, {}},
      {"00001", false, {}},  // the flag's buffer keeps "0000"
      {"abc", false, {}},
      {"-1", true, {}},
      {"+2x", true, {}},
  };
  for (const auto& c : cases) {
    const std::string v = c.value;
    // The two flags have different defaults, so the empty value shows that a key that is present
    // does not fall back to its default: delVerAfter turns false.
    const RuleSet rules = Rules("[Foo]\ndelVerAfter=" + v + "\nNoDelBigVer=" + v + "\nfindVerOrder=" + v + "\n");
    const RuleSection& r = rules.sections()[0];
    EXPECT_EQ(r.delVerAfter, c.flag) << c.value;
    EXPECT_EQ(r.noDelBigVer, c.flag) << c.value;
    EXPECT_EQ(r.findVerOrder, c.order) << c.value;
  }
}

TEST(FindRuleTest, TakesTheFirstSectionWhoseNameOccursInTheTexts) {
  // The literal is split after \x89 because a hex escape takes in every hex digit that follows,
  // and the "d" of the word is one.
  const RuleSet rules = Rules("[-SelfInfo-]\n[Foo Pro]\n[foo]\n[2.0-beta]\n[\xC3\x89" "diteur]\n");
  auto find = [&](const char* name, const char* version = "") -> Text {
    const RuleSection* r = FindRule(rules, U(name), U(version), u"", u"");
    return r ? r->sectionName : Text(u"(none)");
  };
  // Both "foo pro" and "foo" occur in this text; the section that comes first in the file wins,
  // not the longer name as such.
  EXPECT_EQ(find("FOO PRO 7"), u"Foo Pro");
  EXPECT_EQ(find("Foo Lite"), u"foo");
  EXPECT_EQ(find("Bar", "2.0-Beta"), u"2.0-beta");
  EXPECT_EQ(find("Bar 2.0", "beta"), u"2.0-beta");  // the texts are joined by "-"
  EXPECT_EQ(find("Bar"), u"(none)");
  EXPECT_EQ(find("my-selfinfo-tool"), u"-SelfInfo-");
  // Case is folded outside ASCII as well: the text has the small letter, the section name the
  // capital.
  EXPECT_EQ(find("\xC3\xA9" "diteur"), U("\xC3\x89" "diteur"));
  EXPECT_EQ(FindRule(RuleSet(), u"Foo", u"", u"", u""), nullptr);
}

// The index finds what trying every word in list order finds: words of every length (empty
// and one character included), repeated, sharing starts, not ASCII.
TEST(FindRuleTest, TheNameIndexAgreesWithTryingEveryName) {
  // The fixed seed makes a failure repeatable. The standard defines this generator's output, and
  // taking remainders avoids the library's distributions, whose results may differ.
  std::mt19937 rng(19);
  // Few characters and short words make matches, repeated names and shared beginnings frequent.
  const char16_t alphabet[] = {u'a', u'b', u' ', u'-', u'\u00e9', u'\u65e5'};
  auto word = [&](std::size_t longest) {
    Text w;
    for (std::size_t n = rng() % (longest + 1); n > 0; --n) w += alphabet[rng() % std::size(alphabet)];
    return w;
  };
  for (int round = 0; round < 300; ++round) {
    std::vector<Text> names;
    // Up to 11 names of at most four characters. In every 50th round, from round 0 on, all the
    // names are empty; an empty name occurs in any text, so the first one must be found.
    for (int k = static_cast<int>(rng() % 12); k > 0; --k) names.push_back(word(round % 50 == 0 ? 0 : 4));
    const OccurrenceIndex index(names);
    for (int t = 0; t < 20; ++t) {
      const Text text = word(12);
      std::size_t expected = OccurrenceIndex::kNone;
      // Stops at the first name that occurs, so `expected` is the lowest position, or kNone when
      // no name occurs or the list is empty.
      for (std::size_t k = 0; k < names.size() && expected == OccurrenceIndex::kNone; ++k)
        if (text.find(names[k]) != Text::npos) expected = k;
      ASSERT_EQ(index.FirstIn(text), expected) << Utf16ToUtf8(text);
    }
  }
}

TEST(FindRuleTest, TheCurrentSetStaysAliveWithTheFoundRule) {
  ReplaceRuleSet(Rules("[Foo]\nname=Kept\n"));
  auto rule = FindRule(u"Foo", u"", u"", u"");
  // Replaces the set while `rule` still refers to the old one: the found rule must stay readable,
  // and a new search must see only the new, empty set. This also leaves the shared set empty for
  // tests that run later in the same process.
  ReplaceRuleSet(RuleSet());
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(rule->name, u"Kept");
  EXPECT_EQ(FindRule(u"Foo", u"", u"", u""), nullptr);
}

}  // namespace
}  // namespace vq
