/*
 * Drives the normaliser from end to end, then step by step. Whole runs go through Normalize(),
 * which hands a fresh InputBlock to the by-value overload and so to the process-wide normalizer,
 * whose leftover state and locking have tests of their own. The special cases run on a
 * NameNormalizer local to each row, and the name keys of a rule are called directly on plain
 * texts. The rule tests fill one RuleSection in the fixture and empty it with `rule = {}` between
 * parts, because a key left set would act in the next part too.
 */
#include "matching/normalize_program.h"

#include <gtest/gtest.h>

#include <thread>

#include "base/utf.h"
#include "matching/rule_file.h"
#include "matching/version_numbers.h"

namespace vq {
namespace {

// The first four texts are in InputBlock order. `name` and `version` are the expected results;
// Normalize() does not read them, so one-off calls pass "" there.
struct ProgramCase {
  const char* displayName;
  const char* displayVersion;
  const char* fileVersion;
  const char* productVersion;
  const char* name;
  const char* version;
};

NormalizedProgram Normalize(const ProgramCase& c, const RuleSection* rule = nullptr) {
  return NormalizeProgram(InputBlock{U(c.displayName), U(c.displayVersion), U(c.fileVersion), U(c.productVersion)},
                          rule);
}

// "Foo Alpha" with "3.1" gives "3.1 Alpha": the tag comes out of the name, the number out of the
// display version. "Foo 1.2 for Mac 3.4" loses just its first number. A bare "12" is accepted as a
// version, "123" is not. "Foo 7" with "1.7" and "7.2.1" settles on the file version, the one that
// extends the 7 in the name.
const ProgramCase kPrograms[] = {
    {"Foo 2019 (64-bit) Trial", "", "", "", "Foo", ""},
    {"Foo Pro v12.1", "", "", "", "Foo Pro", "12.1"},
    {"Foo 2.0 Beta 3", "", "", "", "Foo", "2.0 Beta3"},
    {"Foo", "1.0 RC1", "", "", "Foo", "1.0 RC1"},
    {"Foo Alpha", "3.1", "", "", "Foo", "3.1 Alpha"},
    {"Java(TM) 6 Update 31", "6.0.310", "", "", "Java(TM)", "6.0.310"},
    {"Java 8 Update 401 (64-bit)", "8.0.4010.7", "", "", "Java", "8.0.4010.7"},
    {"Foo USB 3.0 Driver 2.1", "", "", "", "Foo USB 3.0 Driver", "2.1"},
    {"Foo USB2.0 Hub", "1.5", "", "", "Foo USB2.0 Hub", "1.5"},
    {"Foo 802.11n Adapter 1.5", "", "", "", "Foo 802.11n Adapter", "1.5"},
    {"(RLE) Foo 1.2", "", "", "", "Foo", "1.2"},
    {"", "1.0", "", "", "", "1.0"},
    {"Foo", "12", "", "", "Foo", "12"},
    {"Foo", "123", "", "", "Foo", ""},
    {"Foo", "5, 0, 1", "", "", "Foo", "5.0.1"},
    {"Foo 1.2 for Mac 3.4", "", "", "", "Foo for Mac 3.4", "1.2"},
    {"ElevenClock version 3.3.2", "3.3.2", "", "", "ElevenClock", "3.3.2"},
    {"OpenOffice 4.1.11", "4.111.9808", "", "", "OpenOffice", "4.1.11"},
    {"Foo Build 12 Pro", "", "", "", "Foo Pro", ""},
    {"Foo 7", "1.7", "7.2.1", "", "Foo", "7.2.1"},
    {"Foo rev", "", "", "", "Foo", ""},
    {"Foo - English", "2.0", "", "", "Foo", "2.0"},
};

TEST(NormalizeProgramTest, ReducesNamesAndVersions) {
  for (const auto& c : kPrograms) {
    const NormalizedProgram out = Normalize(c);
    EXPECT_EQ(out.name, U(c.name)) << c.displayName << " / " << c.displayVersion;
    EXPECT_EQ(out.version, U(c.version)) << c.displayName << " / " << c.displayVersion;
  }
}

TEST(NormalizeProgramTest, CutsTagsOutOfTheVersionTextsItWasGiven) {
  InputBlock input{u"Foo", u"2.0 beta 1", u"2.0.0.1", u""};
  NormalizedProgram out;
  NormalizeProgram(&input, nullptr, &out);
  EXPECT_EQ(out.version, u"2.0.0.1 Beta1");  // the file version extends "2.0"
  // TakeTag deletes "beta" from "2.0 beta 1", then the blank now at that place, then the digit;
  // the blank before the tag is not touched and stays.
  EXPECT_EQ(input.displayVersion, u"2.0 ");
  EXPECT_EQ(input.fileVersion, u"2.0.0.1");
}

TEST(NormalizeProgramTest, LeavesTheOutputAloneWithoutInput) {
  NormalizedProgram out{u"kept", u"1"};
  NormalizeProgram(nullptr, nullptr, &out);
  EXPECT_EQ(out.name, u"kept");
  InputBlock input{u"Foo 1.0", {}, {}, {}};
  NormalizeProgram(&input, nullptr, nullptr);  // no crash, nothing to write
  EXPECT_EQ(input.displayName, u"Foo 1.0");
}

TEST(NormalizeProgramTest, EveryCallStartsFromAClearNormalizer) {
  EXPECT_EQ(Normalize({"Foo 1.0 Beta", "", "", "", "", ""}).version, u"1.0 Beta");
  EXPECT_EQ(Normalize({"Bar 2.0", "", "", "", "", ""}).version, u"2.0");
  EXPECT_EQ(Normalize({"Foo USB 3.0 Hub 1.0", "", "", "", "", ""}).name, u"Foo USB 3.0 Hub");
  // This name holds the placeholder texts themselves. If the USB flag of the call before were
  // still set, "USBxx" would be turned back into that call's token.
  EXPECT_EQ(Normalize({"Bar USBxx 802info", "", "", "", "", ""}).name, u"Bar USBxx 802info");
}

TEST(NormalizeProgramTest, SerialisesCallsFromSeveralThreads) {
  const std::size_t count = std::size(kPrograms);
  std::atomic<int> wrong{0};
  // The offsets start each thread on a different row, so different programs compete for the shared
  // normalizer. Workers count mismatches in an atomic, and the total is checked after the joins.
  auto work = [&](std::size_t offset) {
    for (std::size_t i = 0; i < 3000; ++i) {
      const auto& c = kPrograms[(i + offset) % count];
      const auto out = Normalize(c);
      if (out.name != U(c.name) || out.version != U(c.version)) ++wrong;
    }
  };
  std::thread a(work, 0), b(work, 5), d(work, 11);
  a.join();
  b.join();
  d.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(SpecialCasesTest, ProtectsTokensAndDropsPrefixesAndUpdateNumbers) {
  // `expected` is the name while its tokens are still protected. "Update 3 Tool" keeps its number
  // because no Java name precedes it, and "USB 30" is left alone because it has no dotted number.
  struct Case {
    const char* name;
    const char* expected;
  } cases[] = {
      {"(entretien) Foo", "Foo"},
      {"(media-iso) Foo (x) 1", "Foo (x) 1"},
      {"(other) Foo", "(other) Foo"},
      {"Java(TM) 6 Update 31", "Java(TM)"},
      {"Java 8 Update 401 (64-bit)", "Java (64-bit)"},
      {"J2SE Runtime 5.0 Update 22", "J2SE Runtime"},
      {"Java 7 update 9 x", "Java x"},
      {"Update 3 Tool", "Update 3 Tool"},
      {"Foo USB 3.0 x", "Foo USBxx x"},
      {"Foo usb2.0 and usb2.0", "Foo USBxx and USBxx"},
      {"Foo USB x", "Foo USB x"},
      {"Foo USB 30", "Foo USB 30"},
      {"Foo 802.11n", "Foo 802infon"},
  };
  for (const auto& c : cases) {
    NameNormalizer nn;
    nn.workingName = U(c.name);
    ApplySpecialCases(nn);
    EXPECT_EQ(nn.workingName, U(c.expected)) << c.name;
    RestoreProtectedTokens(nn);
    // The round trip is checked just where a token was protected: in the other rows a dropped
    // prefix or update number does not come back.
    if (nn.usbFlag || nn.networkFlag) {
      EXPECT_EQ(nn.workingName, U(c.name)) << c.name;
    }
  }
}

class RuleTest : public ::testing::Test {
 protected:
  NormalizedProgram Run(const char* displayName, const char* displayVersion = "") {
    return Normalize({displayName, displayVersion, "", "", "", ""}, &rule);
  }
  RuleSection rule;
};

TEST_F(RuleTest, AliasGivesTheRuleNameUnlessExcluded) {
  rule.hasAlias = true;
  rule.alias = {u"Foo"};
  rule.name = u" Foo Suite ";
  rule.hasExclude = true;
  rule.exclude = {u"Lite"};
  EXPECT_EQ(ApplyRuleToName(rule, u"Foo Pro"), u" Foo Suite ");  // returned as it is
  // "Lite" rules the alias out, so the name itself is returned, trimmed, unlike the rule's name
  // above.
  EXPECT_EQ(ApplyRuleToName(rule, u"Foo Lite "), u"Foo Lite");
  EXPECT_EQ(ApplyRuleToName(rule, u"The Foo"), u"The Foo");
  EXPECT_EQ(Run("Foo Pro 2.0").name, u" Foo Suite ");
}

TEST_F(RuleTest, AnEmptyAliasMatchesEveryName) {
  rule.hasAlias = true;
  rule.alias = {u"Foo", u""};
  rule.name = u"Suite";
  // "Foo" does not begin "Bar", but the empty second entry begins any text, even the empty one.
  EXPECT_EQ(ApplyRuleToName(rule, u"Bar"), u"Suite");
  EXPECT_EQ(ApplyRuleToName(rule, u""), u"Suite");
}

TEST_F(RuleTest, ReplacesDeletesAndRenames) {
  // The last entry is the replacement for those before it: "-" and "_" both become a blank, and
  // the empty entry changes nothing.
  rule.specialReplaceWithLast = {u"-", u"", u"_", u" "};
  EXPECT_EQ(ApplyRuleToName(rule, u"Foo-Bar_Baz"), u"Foo Bar Baz");
  rule.specialReplaceWithLast = {u"-"};  // one entry replaces nothing
  EXPECT_EQ(ApplyRuleToName(rule, u"Foo-Bar"), u"Foo-Bar");

  rule = {};
  // An entry is cut together with what follows it, so " for " already removes the " (x)".
  rule.specialDelWith = {u" for ", u" ("};
  EXPECT_EQ(ApplyRuleToName(rule, u"Foo for Bar (x)"), u"Foo");
  rule = {};
  // Here the entry itself stays and the text after it goes: "Foo Studio Express" becomes "Foo
  // Studio", then "Foo".
  rule.specialDelAfter = {u"Studio", u"Foo"};
  EXPECT_EQ(ApplyRuleToName(rule, u"Foo Studio Express"), u"Foo");  // each entry in turn
  rule = {};
  // The two lists are paired by index, and the whole name must equal the left side, case aside.
  rule.formatNameRenameFrom = {u"bar", u"foo pro"};
  rule.formatNameRenameTo = {u"Baz", u"Foo Professional"};
  EXPECT_EQ(ApplyRuleToName(rule, u"Foo PRO"), u"Foo Professional");
  EXPECT_EQ(ApplyRuleToName(rule, u"Foo Pro X"), u"Foo Pro X");
  // "foo pro" now has no partner at its index, so the name is kept.
  rule.formatNameRenameTo.pop_back();
  EXPECT_EQ(ApplyRuleToName(rule, u"Foo Pro"), u"Foo Pro");
}

TEST_F(RuleTest, RuleKeysReachEveryStep) {
  rule.specialKeep = {u"Demo"};
  EXPECT_EQ(Run("Foo Trial Demo").name, u"Foo Trial Demo");
  rule = {};
  // Reversing the order puts the product version ahead of the display version "1.0".
  rule.findVerOrder = {4, 3, 2, 1};
  EXPECT_EQ(Normalize({"Foo", "1.0", "", "3.0.1", "", ""}, &rule).version, u"3.0.1");
  rule = {};
  rule.delVerAfter = false;
  EXPECT_EQ(Run("Foo 2.0 Pro").name, u"Foo Pro");
  rule = {};
  // The revision is looked up on the finished version, tag included, and ignores case: "2.0 Beta"
  // matches "2.0 beta".
  rule.formatVersionReviseFrom = {u"2.0 beta"};
  rule.formatVersionReviseTo = {u"2.0"};
  EXPECT_EQ(Run("Foo 2.0 Beta").version, u"2.0");
}

}  // namespace
}  // namespace vq
