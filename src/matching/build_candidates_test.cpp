/*
 * Runs the candidate builder on hand-made programs and checks the fields carried over, the merge
 * rules, the icon fallback and the exclusion step. The fixture empties the shared rule set before
 * and after each test, so programs are normalized without rules unless a test installs some.
 * Build() starts from a fresh state each time, which keeps the table rows independent. The icon
 * and exclusion tests call their functions directly and need no fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "base/utf.h"
#include "matching/ini_file.h"
#include "matching/match_candidate.h"
#include "matching/normalize_program.h"
#include "matching/rule_file.h"

namespace vq {
namespace {

LocalProgram Program(Text displayName, Text displayVersion, int bitness = 0, Text icon = u"C:\\P\\a.exe") {
  LocalProgram p;
  p.DisplayName = std::move(displayName);
  p.DisplayVersion = std::move(displayVersion);
  p.Bitness = bitness;
  p.DisplayIcon = std::move(icon);
  // Read from p because the parameter has been moved from. Naming the program in the uninstall
  // text lets a test tell which program a merged text came from.
  p.UninstallString = u"unins " + p.DisplayName;
  return p;
}

class BuildCandidatesTest : public ::testing::Test {
 protected:
  BuildCandidatesTest() { ReplaceRuleSet(RuleSet()); }
  ~BuildCandidatesTest() override { ReplaceRuleSet(RuleSet()); }

  std::vector<MatchCandidate> Build(const std::vector<LocalProgram>& programs) {
    MatchingState state;
    BuildCandidates(programs, state);
    return state.candidates;
  }
};

TEST(CandidateIconPathTest, UninstallTextStandsInForAMissingIcon) {
  const struct {
    Text icon, uninstall, expected;
  } cases[] = {
      {u"C:\\P\\a.exe,0", u"x", u"C:\\P\\a.exe,0"},  // the display icon as it is
      {u"", u"\"C:\\P\\unins.exe\"", u"C:\\P\\unins.exe"},
      {u"", u"\"C:\\P\\unins.exe\" /S", u"\"C:\\P\\unins.exe\" /S"},
      {u"", u"C:\\P\\unins.exe,0", u"C:\\P\\unins.exe"},
      {u"", u"\"C:\\P\\unins.exe,0\"", u"C:\\P\\unins.exe"},
      {u"", u"\"C:\\P\\unins.exe\",0", u"\"C:\\P\\unins.exe\""},  // quotes are looked at first
      {u"", u"\"", u"\""},
      {u"", u"", u""},
  };
  // The rows fix the order of the two trims: with ",0" inside the quotes both come off, with ",0"
  // behind them only the suffix does. The lone quote exercises the length check.
  for (const auto& c : cases) {
    LocalProgram p;
    p.DisplayIcon = c.icon;
    p.UninstallString = c.uninstall;
    EXPECT_EQ(CandidateIconPath(p), c.expected) << Utf16ToUtf8(c.icon + u" | " + c.uninstall);
  }
}

TEST_F(BuildCandidatesTest, CandidateCarriesTheProgramsFields) {
  // The values follow the member order of LocalProgram, so a field added or moved there shifts
  // them. The empty text is DisplayIcon, which makes the icon path come from the uninstall text.
  LocalProgram p{u"HKEY_LOCAL_MACHINE\\SOFTWARE\\X\\Foo", u"Foo_is1", u"Foo Pro 7.2 (x64)", u"7.2", u"Foo Ltd", u"",
                 u"\"C:\\P\\unins.exe\"", u"7.2.0.1", u"C:\\Menu\\Foo.lnk", u"C:\\P\\bin\\r.exe", u"C:\\P\\foo.exe",
                 u"7.2 (build 1)", u"7.2.0.1", u"7.2.0", u"Foo", u"Foo Ltd Inc", 1, 1, 16};
  const auto candidates = Build({p});
  ASSERT_EQ(candidates.size(), 1u);
  const MatchCandidate& c = candidates[0];
  // Normalized from the same four texts and without a rule, as the builder does with an empty rule
  // set, so the candidate's version can be compared with the result.
  const NormalizedProgram normalized =
      NormalizeProgram(InputBlock{p.DisplayName, p.DisplayVersion, p.FileVersion, p.ProductVersion}, nullptr);
  EXPECT_EQ(c.name, u"Foo Pro");
  EXPECT_EQ(c.name, normalized.name);
  EXPECT_EQ(c.version, normalized.version);
  // Both arrays must list the fields in the same order, since they are compared by index. The icon
  // path is spelled out because it is the uninstall text without its quotes.
  const Text texts[] = {c.fileVersion,    c.shortcutPath,   c.reserveExePath, c.exePath,        c.exeFileVersion,
                        c.exeNumericVersion, c.productVersion, c.productName,  c.companyName,    c.regPath,
                        c.regKeyName,     c.displayName,    c.displayVersion, c.publisher,      c.iconPath,
                        c.uninstallText};
  const Text expected[] = {p.FileVersion,   p.ShortcutPath,    p.ReserveExePath,         p.ExeFullPath,
                           p.ExeFileVersion, p.ExeFileVersionByDigits, p.ProductVersion, p.ProductName,
                           p.CompanyName,   p.RegPath,         p.RegKeyName,             p.DisplayName,
                           p.DisplayVersion, p.Publisher,      u"C:\\P\\unins.exe",      p.UninstallString};
  // Name and version are checked above, so the first text here counts as field 3.
  for (std::size_t k = 0; k < std::size(texts); ++k) EXPECT_EQ(texts[k], expected[k]) << "field " << k + 3;
  EXPECT_EQ(c.nativeView, 1);
  EXPECT_EQ(c.bitness, 1);
  EXPECT_EQ(c.shortcutFolder, 16);
  EXPECT_EQ(c.rule, nullptr);
}

TEST_F(BuildCandidatesTest, ProgramsWithoutVersionAreLeftOutAndEmptyNamesFallBack) {
  // Bar has no version text and is dropped; the other program's name is nothing but its version.
  const auto candidates = Build({Program(u"Bar", u""), Program(u"1.0", u"1.0")});
  ASSERT_EQ(candidates.size(), 1u);
  EXPECT_EQ(candidates[0].name, u"1.0");  // nothing of the name was left: the display name
  EXPECT_EQ(candidates[0].version, u"1.0");
}

TEST_F(BuildCandidatesTest, TheRuleStaysValidAfterTheRuleSetIsReplaced) {
  ReplaceRuleSet(ReadRuleSet(IniFile::Parse("[-SelfInfo-]\nver=1\n[foo]\nname=Foo Renamed\n")));
  auto candidates = Build({Program(u"Foo 2", u"2.0"), Program(u"Bar", u"1.0")});
  // The rule set is emptied while the candidates still exist, so reading sectionName below shows
  // that the candidate's own pointer keeps the rule alive.
  ReplaceRuleSet(RuleSet());
  ASSERT_EQ(candidates.size(), 2u);
  ASSERT_NE(candidates[0].rule, nullptr);
  EXPECT_EQ(candidates[0].rule->sectionName, u"foo");
  EXPECT_EQ(candidates[1].rule, nullptr);
}

// One merge scenario. Order matters in both lists, since the first program of a name sets the
// candidate's place.
struct MergeCase {
  const char* what;
  std::vector<LocalProgram> programs;
  // Per candidate: display name, version, bitness, icon path.
  std::vector<std::tuple<Text, Text, int, Text>> expected;
};

TEST_F(BuildCandidatesTest, MergesProgramsOfTheSameName) {
  LocalProgram noIcon = Program(u"Foo", u"3.0", 0, u"");
  // Otherwise the uninstall text would stand in for the missing icon, and the newer program would
  // bring an icon path after all.
  noIcon.UninstallString.clear();
  // In the three-program row the last program hits candidate 0 by name before candidate 1 by
  // display name, so 12.0 replaces 1.0 and the 3.0 candidate stays as it was.
  const MergeCase cases[] = {
      {"a 64-bit program replaces an earlier 32-bit one, whatever its version",
       {Program(u"Foo", u"2.0", 0), Program(u"FOO", u"1.0", 1, u"C:\\P64\\a.exe")},
       {{u"FOO", u"1.0", 1, u"C:\\P64\\a.exe"}}},
      {"a later 32-bit program is dropped",
       {Program(u"Foo", u"1.0", 1), Program(u"Foo", u"2.0", 0)},
       {{u"Foo", u"1.0", 1, u"C:\\P\\a.exe"}}},
      {"same bitness keeps the higher version",
       {Program(u"Foo", u"1.0"), Program(u"foo", u"2.0", 0, u"C:\\P2\\a.exe"), Program(u"Foo", u"1.5")},
       {{u"foo", u"2.0", 0, u"C:\\P2\\a.exe"}}},
      {"a newer version without icon keeps the old icon",
       {Program(u"Foo", u"1.0"), noIcon},
       {{u"Foo", u"3.0", 0, u"C:\\P\\a.exe"}}},
      {"the same name under another display name",
       {Program(u"Foo 2019", u"1.0"), Program(u"Foo (x64)", u"2.0")},
       {{u"Foo (x64)", u"2.0", 0, u"C:\\P\\a.exe"}}},
      // "Foo 12" 12.0 is named "Foo": its name is the first candidate's, its display name the second's.
      {"only the first candidate of that name is considered",
       {Program(u"Foo", u"1.0"), Program(u"Foo 12", u"3.0"), Program(u"Foo 12", u"12.0")},
       {{u"Foo 12", u"12.0", 0, u"C:\\P\\a.exe"}, {u"Foo 12", u"3.0", 0, u"C:\\P\\a.exe"}}},
      {"different names stay apart",
       {Program(u"Foo", u"1.0"), Program(u"Bar", u"1.0")},
       {{u"Foo", u"1.0", 0, u"C:\\P\\a.exe"}, {u"Bar", u"1.0", 0, u"C:\\P\\a.exe"}}},
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto candidates = Build(c.programs);
    // A count mismatch ends the test here, because the loop uses the candidate's position to index
    // the expected list.
    ASSERT_EQ(candidates.size(), c.expected.size());
    for (std::size_t k = 0; k < candidates.size(); ++k) {
      const auto& [display, version, bitness, icon] = c.expected[k];
      EXPECT_EQ(candidates[k].displayName, display);
      EXPECT_EQ(candidates[k].version, version);
      EXPECT_EQ(candidates[k].bitness, bitness);
      EXPECT_EQ(candidates[k].iconPath, icon);
    }
  }
}

TEST_F(BuildCandidatesTest, MergeByVersionKeepsTheFirstName) {
  // The display names are equal, case ignored: the newer program's texts come in, the name stays.
  const auto candidates = Build({Program(u"Foo A", u"1.0"), Program(u"foo a", u"2.0 beta")});
  ASSERT_EQ(candidates.size(), 1u);
  EXPECT_EQ(candidates[0].name, u"Foo A");
  EXPECT_EQ(candidates[0].displayName, u"foo a");
  EXPECT_EQ(candidates[0].displayVersion, u"2.0 beta");
  // The newer program has an icon path, so its uninstall text came over with it.
  EXPECT_EQ(candidates[0].uninstallText, u"unins foo a");
}

TEST(DropExcludedCandidatesTest, RemovesExcludedNamesOnlyWithATable) {
  MatchingState state;
  MatchCandidate a, b, c;
  a.name = u"Foo";
  a.displayName = u"Foo 2019";
  b.name = u"Bar";
  b.displayName = u"Bar Tool";
  c.name = u"Baz";
  c.displayName = u"Baz";
  state.candidates = {a, b, c};
  // Foo is hit by its name and Bar by its display name, each in another letter case. Present is
  // still false at this point, so the first call shows that the list alone removes nothing.
  state.renameTable.ExcludedNames = {u"FOO", u"bar tool"};

  DropExcludedCandidates(state);
  EXPECT_EQ(state.candidates.size(), 3u);  // no table file

  state.renameTable.Present = true;
  DropExcludedCandidates(state);
  ASSERT_EQ(state.candidates.size(), 1u);
  EXPECT_EQ(state.candidates[0].name, u"Baz");
}

}  // namespace
}  // namespace vq
