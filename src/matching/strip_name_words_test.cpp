#include "matching/strip_name_words.h"

#include <gtest/gtest.h>

#include "base/utf.h"
#include "matching/name_lists.h"
#include "matching/rule_file.h"

namespace vq {
namespace {

struct StripCase {
  const char* name;
  const char* expected;
};

Text Strip(TextView name, const RuleSection* rule = nullptr) {
  Text s(name);
  StripNameWords(s, rule);
  return s;
}

TEST(StripNameWordsTest, ReducesNamesStepByStep) {
  const StripCase cases[] = {
      // trailing separators, repeated
      {"Foo &", "Foo"},
      {"Foo - :", "Foo"},
      {"Foo???", "Foo"},
      {"Foo (a)", "Foo"},
      {"Foo rev", "Foo"},
      // years and dates
      {"Foo 2019", "Foo"},
      {"2019 Foo", "2019 Foo"},      // never at position 0 or 1
      {"A 2019", "A"},
      {"Foo 12019", "Foo 12019"},    // a digit before it
      {"Foo 1024 Edition", "Foo 1024 Edition"},
      {"Foo 0123 x", "Foo 0123 x"},
      {"Foo 4000 x", "Foo 4000 x"},
      {"Foo 20120315", "Foo"},
      {"Foo 120120315", "Foo 1"},    // the date rule has no test of the digit before
      {"Foo 2010-2012", "Foo"},
      {"Foo 2019/20 x", "Foo x"},
      {"Foo (2019)", "Foo"},
      {"Foo 2019 Pro 2020", "Foo Pro"},
      // version words
      {"Foo Version", "Foo"},
      {"Foo version)", "Foo"},
      {"Foo (version)", "Foo (version)"},
      {"Foo Version 2 3", "Foo"},
      {"Foo \xD0\xB2\xD0\xB5\xD1\x80\xD1\x81\xD0\xB8\xD1\x8F", "Foo"},
      {"Foo (Version", "Foo"},
      // version markers
      {"Foo v12", "Foo"},
      {"Foo x64", "Foo"},
      {"Foo R2", "Foo"},
      {"Foo Rx2", "Foo Rx2"},
      // language words: only the first one of the list that occurs is examined
      {"Foo (English)", "Foo"},
      {"Foo English Pack", "Foo English Pack"},
      {"Foo Russian Rus", "Foo Russian Rus"},
      {"Foo EN", "Foo"},
      {"Foo - English", "Foo"},
      // build, release, service pack, volume
      {"Foo Build 12 Pro", "Foo Pro"},
      {"Foo Build 12", "Foo"},
      {"Foo Build", "Foo"},
      {"Foo Build Tools", "Foo Build Tools"},
      {"Foo Release 3", "Foo"},
      {"Foo Release Notes", "Foo Release Notes"},
      {"Foo SP2", "Foo"},
      {"Foo SP 2 Pro", "Foo Pro"},
      {"Foo SPx", "Foo SPx"},
      {"Foo Volume 3", "Foo"},
      {"Foo Vol. 2", "Foo"},
      {"Foo (Build 123) Pro", "Foo Pro"},
      {"Foo (build", "Foo"},
      // brackets, architecture and bitness
      {"Foo () Pro", "Foo Pro"},
      {"Foo ( )", "Foo"},
      {"Foo X64 Pro", "Foo Pro"},
      {"Foo (x86)", "Foo"},
      {"Foo (64-bit)", "Foo"},
      {"Foo 64-bit Edition", "Foo Edition"},
      {"Java (64-bit)", "Java"},
      {"Foo (beta", "Foo"},
      // " v." and " Ver."
      {"Foo v. Pro", "Foo Pro"},
      {"Foo v.1a", "Foo"},
      {"Foo v.beta", "Foo v.beta"},
      {"Foo Ver.2 Pro", "Foo Pro"},
      {"Foo Ver. Pro", "Foo Pro"},
      // edition words, repeated
      {"Foo Trial Demo", "Foo"},
      {"Foo (Trial)", "Foo"},
      {"Foo Trial -", "Foo"},
      {"Foo Pro Trial)", "Foo Pro"},
      {"Foo Community", "Foo"},
      {"FooTrial", "FooTrial"},
      // trade marks and trailing marks
      {"Foo (TM)", "Foo"},
      {"Foo\xE2\x84\xA2", "Foo"},
      {"Foo CAH", "Foo"},
      {"Foo []", "Foo "},            // no trim after this one
      {"Foo v", "Foo"},
      {"Foo  Bar", "Foo Bar"},
      {"Foo   Bar", "Foo  Bar"},     // one pass over double spaces
      {"", ""},
      {"v", "v"},
  };
  for (const auto& c : cases) EXPECT_EQ(Strip(U(c.name)), U(c.expected)) << c.name;
}

TEST(StripNameWordsTest, SpecialKeepProtectsEditionWords) {
  RuleSection rule;
  rule.specialKeep = {u"Demo"};
  // The kept word stays at the end, so "Trial" never becomes the last word.
  EXPECT_EQ(Strip(u"Foo Trial Demo", &rule), u"Foo Trial Demo");
  EXPECT_EQ(Strip(u"Foo Demo Trial", &rule), u"Foo Demo");
  rule.specialKeep = {u"demo"};  // exact comparison
  EXPECT_EQ(Strip(u"Foo Trial Demo", &rule), u"Foo");
}

TEST(StripNameWordsTest, TraceSeesEveryChangingStep) {
  std::vector<std::pair<std::string, Text>> seen;
  const NormalizeTrace trace = [&](std::string_view step, const Text& name) { seen.emplace_back(step, name); };
  Text name = u"Foo 2019 (64-bit) Trial";
  StripNameWords(name, nullptr, &trace);
  EXPECT_EQ(name, u"Foo");
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], (std::pair<std::string, Text>{"years and dates", u"Foo  (64-bit) Trial"}));
  EXPECT_EQ(seen[1].second, u"Foo  Trial");
  EXPECT_EQ(seen[2].second, u"Foo");
}

TEST(NameListsTest, HoldTheExactWords) {
  EXPECT_EQ(lists::kTrailingSeparators.size(), 13u);
  EXPECT_EQ(lists::kVersionWords.size(), 27u);
  EXPECT_EQ(lists::kVersionWords[6], lists::kVersionWords[16]);  // listed twice
  EXPECT_EQ(lists::kLanguageWords.size(), 39u);
  EXPECT_EQ(lists::kBitnessWords.size(), 15u);
  EXPECT_EQ(lists::kEditionWords.size(), 48u);
  EXPECT_EQ(lists::kLocalisedVersionWords.size(), 22u);
  EXPECT_EQ(lists::kLocalisedVersionWords[9], U("\xC3\xA2\xC3\xA5\xC3\xB0\xC3\xB1\xC3\xA8\xC3\xBF"));
}

}  // namespace
}  // namespace vq
