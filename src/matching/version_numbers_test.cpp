/*
 * Checks how pre-release tags and version numbers are taken out of a program name, and how the
 * version text is then built and revised. The functions are called directly on a NameNormalizer
 * that the test fills by hand, so a row shows one operation and not the whole normalisation. Most
 * checks are tables whose rows go through U() and print their input on failure. The registry
 * checks read from a FakePlatform instead of a real registry.
 */
#include "matching/version_numbers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/utf.h"
#include "matching/rule_file.h"
#include "platform/fake/fake_platform.h"

namespace vq {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The file and product version texts have no column: the test leaves them empty, so only the name
// and the display version can hold a tag here.
struct TagCase {
  const char* name;
  const char* displayVersion;
  const char* expectedName;
  const char* expectedDisplayVersion;
  const char* expectedTag;  // "" for none
};

// The flags choose the text, alpha before beta before rc. An empty result means that no flag is
// set.
Text TagOf(const NameNormalizer& nn) {
  if (nn.alphaFlag) return nn.alphaText;
  if (nn.betaFlag) return nn.betaText;
  if (nn.rcFlag) return nn.rcText;
  return {};
}

TEST(FindPreReleaseTagTest, CutsTheFirstAcceptedTag) {
  // Expected names keep the space that stood before the tag, as the function does not trim: "Foo
  // 2.0 Beta 3" gives "Foo 2.0 ". The tag is recorded without the gap, as "Beta3".
  const TagCase cases[] = {
      {"Foo 2.0 Beta 3", "", "Foo 2.0 ", "", "Beta3"},
      {"Foo RC", "", "Foo ", "", "RC"},
      {"Sources", "", "Sources", "", ""},               // a letter before "rc"
      {"Foo Beta10000", "", "Foo 10000", "", "Beta"},   // a long number stays
      {"Foo RC2 Beta", "", "Foo  Beta", "", "RC2"},     // rc is tried first
      {"Foo Rc-4", "", "Foo ", "", "RC4"},              // one character between tag and number
      {"Foo alpha.5", "", "Foo ", "", "Alpha5"},    // the number after one other character
      {"Foo b\xC3\xA8ta 2", "", "Foo ", "", "Beta2"},
      {"Foo Betamax", "", "Foo Betamax", "", ""},        // a letter after the tag
      {"Foo Betamax beta 2", "", "Foo Betamax beta 2", "", ""},  // only the first variant found counts
      {"Beta Foo", "", " Foo", "", "Beta"},
      {"Foo", "1.0 RC1", "Foo", "1.0 ", "RC1"},         // then the version texts
      {"Foo Beta", "1.0 RC1", "Foo ", "1.0 RC1", "Beta"},  // only the first text is changed
      {"Foo RC 12.3.4", "", "Foo  12.3.4", "", "RC"},  // a number of more than three characters stays
  };
  for (const auto& c : cases) {
    // A fresh normalizer per row keeps the flags and tag text of one row out of the next.
    NameNormalizer nn;
    InputBlock input{U(c.name), U(c.displayVersion), {}, {}};
    // The function searches the working name, not input.displayName, so it has to be filled first.
    // The version texts are edited inside `input` itself.
    nn.workingName = input.displayName;
    FindPreReleaseTag(nn, input);
    EXPECT_EQ(nn.workingName, U(c.expectedName)) << c.name;
    EXPECT_EQ(input.displayVersion, U(c.expectedDisplayVersion)) << c.name;
    EXPECT_EQ(TagOf(nn), U(c.expectedTag)) << c.name;
  }
}


struct ExtractCase {
  const char* text;
  std::vector<int> components;  // empty: nothing found
  const char* rest;
};

TEST(ExtractNumbersFromTextTest, FindsTheFirstVersionAndCutsIt) {
  // No rule is set for these rows, so what follows the version goes, apart from endings such as
  // "for Windows", "Client" or "Developer Pack". Numbers without a dot or comma are passed over:
  // "Foo 7 and 1.5" yields 1.5 and keeps the 7.
  const ExtractCase cases[] = {
      {"Foo 2.1.3 for Windows", {2, 1, 3}, "Foo for Windows"},  // words after "for" stay
      {"Foo v2.1 Pro", {2, 1}, "Foo"},                          // everything after goes
      {"Foo Version 3.0", {3, 0}, "Foo"},
      {"Foo 12345678.1", {}, "Foo 12345678.1"},                 // more than five digits
      {"Foo 1.123456", {}, "Foo 1.123456"},
      {"5,0,1,0", {5, 0, 1, 0}, ""},
      {"5, 0, 1", {5, 0, 1}, ""},
      {"Foo 1 .2", {1, 2}, "Foo"},
      {"  Foo 7 and 1.5  ", {1, 5}, "Foo 7 and"},
      {"FooV2.1", {2, 1}, "Foo"},
      {"Foo Ver2.1", {2, 1}, "Foo "},
      {"Foo \u7248\u672C 2.1", {2, 1}, "Foo"},
      {"Foo Version Fix 2.1", {2, 1}, "Foo"},
      {"Foo Versione 2.1", {2, 1}, "Foo"},                      // a localised version word
      {"Foo 2.1 Client", {2, 1}, "Foo Client"},
      {"Foo 2.1 Developer Pack", {2, 1}, "Foo Developer Pack"},
      {"Foo 1.2 for Mac 3.4", {1, 2}, "Foo for Mac 3.4"},        // a second number is never taken
      {"Foo 1.2.", {1, 2}, "Foo"},
      {"1.2 Foo 1.2", {1, 2}, ""},                               // every occurrence goes
      {"No digits", {}, "No digits"},
  };
  for (const auto& c : cases) {
    NameNormalizer nn;
    std::vector<int> components;
    // Starts as true so that the rows without a version prove that the function itself writes
    // false.
    bool found = true;
    const Text rest = ExtractNumbersFromText(nn, U(c.text), components, found);
    EXPECT_EQ(found, !c.components.empty()) << c.text;
    EXPECT_EQ(components, c.components) << c.text;
    EXPECT_EQ(rest, U(c.rest)) << c.text;
  }
}

TEST(ExtractNumbersFromTextTest, DelVerAfterZeroKeepsTheWordsAfterTheVersion) {
  RuleSection rule;
  rule.delVerAfter = false;
  NameNormalizer nn;
  // ExtractNumbersFromText has no rule parameter and reads the rule through the normalizer. `rule`
  // must therefore outlive the calls.
  nn.rule = &rule;
  std::vector<int> components;
  bool found = false;
  // Only the word glued to the version goes with it.
  EXPECT_EQ(ExtractNumbersFromText(nn, u"Foo 2.0x Pro Edition", components, found), u"Foo Pro Edition");
  EXPECT_THAT(components, ElementsAre(2, 0));
  EXPECT_EQ(ExtractNumbersFromText(nn, u"Foo 2.0", components, found), u"Foo");
}

struct SourcesCase {
  const char* name;
  const char* displayVersion;
  const char* fileVersion;
  const char* productVersion;
  // One digit per source, in the order they are to be read; 4 is the product version.
  const char* findVerOrder;
  std::vector<int> components;
  const char* workingName;
};

TEST(ExtractVersionNumbersTest, GathersComponentsOverTheSources) {
  // A later source may lengthen the version but not replace it: after "1.0" the text "1.0.5"
  // extends 1, 0 to 1, 0, 5, while "1.1.5" differs in its second number and is ignored.
  const SourcesCase cases[] = {
      {"Foo", "5,0,1,0", "", "", "", {5, 0, 1, 0}, "Foo"},
      {"Foo", "5, 0, 1", "", "", "", {5, 0, 1}, "Foo"},
      {"Foo 1.2 for Mac 3.4", "", "", "", "", {1, 2}, "Foo for Mac 3.4"},
      {"Foo", "12", "", "", "", {12}, "Foo"},      // a short number when nothing is dotted
      {"Foo", "123", "", "", "", {}, "Foo"},       // three digits are no short number
      {"Foo", "x 7 12", "", "", "", {7}, "Foo"},
      {"Foo", "1.0", "", "2.0.1", "", {1, 0}, "Foo"},
      {"Foo", "1.0", "", "2.0.1", "4321", {2, 0, 1}, "Foo"},  // the product version first
      {"Foo", "1.0", "1.0.5", "", "", {1, 0, 5}, "Foo"},      // a longer version that extends
      {"Foo", "1.0", "1.1.5", "", "", {1, 0}, "Foo"},         // ... and one that does not
      {"Foo 2.1", "2.1.7", "", "", "", {2, 1, 7}, "Foo"},
      {"Foo 2.1", "", "", "", "1123", {2, 1}, "Foo"},         // repeats are allowed
      {"Foo 7", "1.7", "7.2.1", "", "", {7, 2, 1}, "Foo"},    // the name held 7, not 1
      {"Foo 7", "1.7", "", "", "", {1, 7}, "Foo"},
      {"Foo 2019", "3", "", "", "", {3}, "Foo 2019"},
  };
  for (const auto& c : cases) {
    RuleSection rule;
    // Turns "4321" into the numbers 4, 3, 2, 1. An empty string leaves the list empty, and the
    // rows then show the display version winning over the product version.
    for (char d : std::string(c.findVerOrder)) rule.findVerOrder.push_back(d - '0');
    NameNormalizer nn;
    InputBlock input{U(c.name), U(c.displayVersion), U(c.fileVersion), U(c.productVersion)};
    nn.workingName = input.displayName;
    // The rule travels two ways, as an argument and in the normalizer, because functions such as
    // ExtractNumbersFromText get only the normalizer.
    nn.rule = &rule;
    ExtractVersionNumbers(nn, input, &rule);
    EXPECT_EQ(nn.components, c.components) << c.name << " / " << c.displayVersion;
    EXPECT_EQ(nn.versionFound, c.components.empty() ? 0 : 1) << c.name;
    EXPECT_EQ(nn.workingName, U(c.workingName)) << c.name << " / " << c.displayVersion;
  }
}

TEST(ExtractVersionNumbersTest, NoDelBigVerLeavesTheNumberInTheName) {
  RuleSection rule;
  // The 7 of "Foo 7" matches the first component of "7.1" and would be a candidate for removal;
  // with this flag the components are gathered and the name stays whole. The rule is passed only
  // as an argument here.
  rule.noDelBigVer = true;
  NameNormalizer nn;
  InputBlock input{u"Foo 7", u"7.1", {}, {}};
  nn.workingName = input.displayName;
  ExtractVersionNumbers(nn, input, &rule);
  EXPECT_THAT(nn.components, ElementsAre(7, 1));
  EXPECT_EQ(nn.workingName, u"Foo 7");
}

// `expected` and `removed` are independent: a name can be shortened with nothing counted as
// removed ("Foo-2"), or stay whole with a number counted ("Foo 5.x").
struct RemoveCase {
  const char* name;
  std::vector<int> components;
  const char* expected;
  const char* removed;  // "" when no number counted as removed
};

TEST(RemoveVersionFromNameTest, RemovesTheVersionWhereItStands) {
  // The removed text is that of the component, not of the name: "Foo 05" with component 5 reports
  // "5". Position matters too: "Foo Ver2" loses its ending, while "Foo Ver2 Pro" is left alone.
  const RemoveCase cases[] = {
      {"Foo 2", {2}, "Foo", "2"},
      {"Foo 2 Pro", {2}, "Foo", "2"},
      {"Foo 2 for Windows", {2}, "Foo for Windows", "2"},
      {"Foo 12u3 x", {12}, "Foo", "12"},
      {"Foo 7zz", {7}, "Foo", "7"},
      {"Foo 7x64", {7}, "Foo", "7"},
      {"Foo 3D", {3}, "Foo 3D", ""},                   // a letter after it: skipped
      {"Foo 5.x", {5}, "Foo 5.x", "5"},                // stays, yet counts as removed
      {"Foo Version 9", {9}, "Foo", "9"},
      {"Foo v3", {3}, "Foo", "3"},
      {"Foo-R3 Pro", {3}, "Foo", "3"},
      {"Foo_v3.x", {3}, "Foo", "3"},
      {"Foo v3a", {3}, "Foo v3a", ""},
      {"Foo CS6", {6}, "Foo", "6"},
      {"Foo CS6 Pro", {6}, "Foo", "6"},
      {"Foo 05", {5}, "Foo", "5"},
      {"Foo V.2", {2}, "Foo", "2"},
      {"Foo Ver.2 Pro", {2}, "Foo", "2"},
      {"Foo ver_2", {2}, "Foo", "2"},
      {"Foo Ver2", {2}, "Foo", "2"},
      {"Foo Ver2 Pro", {2}, "Foo Ver2 Pro", ""},
      {"Foo(2u)", {2}, "Foo(", "2"},
      {"Foo#2 x", {2}, "Foo# x", "2"},
      {"Foo MP3 x", {3}, "Foo MP3 x", ""},
      {"Foo-2", {2}, "Foo", ""},                       // cut at the end, not counted
      {"2-in-1", {1}, "2-in-1", ""},
      {"1by1", {1}, "1by1", ""},
      {"Foo10", {10}, "Foo", ""},
      {"Foo-05", {5}, "Foo", ""},
      {"Foo105", {5}, "Foo105", ""},
      {"Foo 7", {1, 7}, "Foo", "7"},                   // the next component is tried
      {"Foo 1 Bar 1", {1, 7}, "Foo", "1"},
      {"Foo Ver.", {}, "Foo Ver.", ""},
      {"Foo\u00A0" "4 x", {4}, "Foo\u00A0", "4"},    // a no-break space counts as a space, and stays
  };
  for (const auto& c : cases) {
    NameNormalizer nn;
    nn.workingName = U(c.name);
    nn.components = c.components;
    const auto removed = RemoveVersionFromName(nn);
    EXPECT_EQ(nn.workingName, U(c.expected)) << c.name;
    // A missing result and an empty text both compare equal to "", so these rows do not tell the
    // two apart.
    EXPECT_EQ(removed.value_or(Text()), U(c.removed)) << c.name;
  }
}

TEST(RemoveVersionFromNameTest, DelVerAfterZeroKeepsTheRest) {
  RuleSection rule;
  rule.delVerAfter = false;
  NameNormalizer nn;
  nn.rule = &rule;
  // The same name and component as a row of the table above, where "Pro" goes as well because no
  // rule is set.
  nn.workingName = u"Foo 2 Pro";
  nn.components = {2};
  RemoveVersionFromName(nn);
  EXPECT_EQ(nn.workingName, u"Foo Pro");
}

TEST(BuildVersionTextTest, JoinsComponentsAndTag) {
  NameNormalizer nn;
  nn.components = {1, 2, 3};
  EXPECT_EQ(BuildVersionText(nn), u"1.2.3");
  nn.components = {4, 0};
  nn.rcFlag = 1;
  nn.rcText = u"RC1";
  EXPECT_EQ(BuildVersionText(nn), u"4.0 RC1");
  // rcText still holds "RC1" from the check above, so the next result also shows that the flag,
  // not the text, decides which tag is added.
  nn.rcFlag = 0;
  nn.betaFlag = 1;
  nn.betaText = u"Beta";
  nn.components = {2, 1};
  EXPECT_EQ(BuildVersionText(nn), u"2.1 Beta");
  // The beta flag is still set: without components the tag is dropped too, and no lone " Beta"
  // comes out.
  nn.components.clear();
  EXPECT_EQ(BuildVersionText(nn), u"");
}

// ApplyVersionRules takes no platform argument, yet the values put into `platform` are what it
// reads.
class ApplyVersionRulesTest : public ::testing::Test {
 protected:
  // The default "1.0" doubles as a marker: getting it back means that no registry value took its
  // place.
  Text Apply(TextView regValueAsVer, TextView version = u"1.0") {
    rule.regValueAsVer = Text(regValueAsVer);
    return ApplyVersionRules(nn, rule, version);
  }
  FakePlatform platform;
  NameNormalizer nn;
  RuleSection rule;
};

TEST_F(ApplyVersionRulesTest, RevisesAVersionTextByTheRuleLists) {
  // The lists pair up by index and an entry must equal the whole version text, ignoring case. So
  // "2.0 beta" matches "2.0 BETA", while "1.0.5" is not touched by the entry "1.0".
  rule.formatVersionReviseFrom = {u"1.0", u"2.0 BETA"};
  rule.formatVersionReviseTo = {u"1.0.5", u"2.0"};
  EXPECT_EQ(ApplyVersionRules(nn, rule, u"2.0 beta"), u"2.0");
  EXPECT_EQ(ApplyVersionRules(nn, rule, u"1.0"), u"1.0.5");
  EXPECT_EQ(ApplyVersionRules(nn, rule, u"1.0.5"), u"1.0.5");
  // Two entries now face one. "1.0" still has its partner at index 0, but the whole revision is
  // skipped.
  rule.formatVersionReviseTo.pop_back();  // lists of different length do nothing
  EXPECT_EQ(ApplyVersionRules(nn, rule, u"1.0"), u"1.0");
}

TEST_F(ApplyVersionRulesTest, ReadsTheVersionFromTheRegistry) {
  platform.registry.PutText(RegRoot::LocalMachine, u"Software\\Foo", u"Ver", u"Version 3.4.5 build 9");
  platform.registry.PutText(RegRoot::LocalMachine, u"Software\\Wow6432Node\\Bar", u"Ver", u"7.1");
  platform.registry.PutText(RegRoot::CurrentConfig, u"Baz", u"Ver", u"2.2 Beta");
  // This value is found but holds no dotted number, so the result is empty. A key or value that is
  // not found leaves the given version instead.
  platform.registry.PutText(RegRoot::CurrentUser, u"Build", u"Ver", u"build 7");
  EXPECT_EQ(Apply(u"HKEY_LOCAL_MACHINE|Software\\Foo|Ver"), u"3.4.5");
  EXPECT_EQ(Apply(u"hkey_local_machine|Software\\Bar|Ver"), u"7.1");  // the 32-bit view
  EXPECT_EQ(Apply(u"HKEY_CURRENT_CONFIG|Baz|Ver"), u"2.2");             // no tag
  EXPECT_EQ(Apply(u"HKEY_CURRENT_USER|Build|Ver"), u"");                // no dotted number
  EXPECT_EQ(Apply(u"HKEY_LOCAL_MACHINE|Software\\Foo"), u"1.0");      // two parts
  EXPECT_EQ(Apply(u"HKEY_LOCAL_MACHINE|Software\\Foo|Ver|x"), u"1.0");
  // The root must be spelled out in full, in either case; the short form is not recognised.
  EXPECT_EQ(Apply(u"HKLM|Software\\Foo|Ver"), u"1.0");
  EXPECT_EQ(Apply(u"HKEY_LOCAL_MACHINE|Software\\None|Ver"), u"1.0");
  EXPECT_EQ(Apply(u"HKEY_LOCAL_MACHINE|Software\\Foo|Other"), u"1.0");
}

TEST_F(ApplyVersionRulesTest, AValueTooLongForTheBufferIsNotRead) {
  platform.registry.PutText(RegRoot::LocalMachine, u"Software\\Foo", u"Ver", Text(127, u'1'));
  EXPECT_EQ(Apply(u"HKEY_LOCAL_MACHINE|Software\\Foo|Ver"), u"");  // 256 bytes with the NUL: read
  // 128 characters of two bytes and the NUL make 258 bytes, two more than the value above. The
  // results tell the cases apart: a value that was read gives "" for want of a dot, an unread one
  // leaves "1.0".
  platform.registry.PutText(RegRoot::LocalMachine, u"Software\\Foo", u"Ver", Text(128, u'1'));
  EXPECT_EQ(Apply(u"HKEY_LOCAL_MACHINE|Software\\Foo|Ver"), u"1.0");
}

}  // namespace
}  // namespace vq
