/*
 * Checks the name test and both matchers, first on hand-written cases and then on generated ones.
 * Each table row goes through NameMatches and a two-entry CatalogueIndex, and the edge cases run
 * on the indexed and the literal matcher alike. The differential tests compare the index with a
 * plain scan, then the records that the two matchers leave. Results land in shared lists, so a run
 * assigns its catalogue first, and RunOn also resets the lists it compares.
 */
#include "matching/match_candidates.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <random>
#include <string>

#include "matching/catalogue_index.h"
#include "matching/matching_test_support.h"

namespace vq {
namespace {

struct NameCase {
  const char* what;
  Text name;
  Text displayName;
  int bitness;
  Text sname;
  int platform;
  bool matches;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's description for a
// failing case instead of the raw bytes of the struct.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.what; }

class NameMatchesTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameMatchesTest, AgreesWithTheIndex) {
  const NameCase& c = GetParam();
  const MatchCandidate candidate = Candidate(c.name, c.displayName, u"1.0", c.bitness);
  const CatalogueEntry entry = Entry(u"1", c.sname, u"1.0", u"0", c.platform);
  EXPECT_EQ(NameMatches(candidate, entry), c.matches);
  // A catalogue of just this entry, behind one that never matches.
  const CatalogueIndex index({Entry(u"0", u"zzz"), entry});
  // The entry under test sits at position 1, behind "zzz" at 0, so a hit must report its true
  // catalogue position and not just that something matched.
  EXPECT_EQ(index.FirstMatch(candidate), c.matches ? 1u : CatalogueIndex::kNone);
}

// Rows turn on small differences. "Foo Pro" fails against entry "Foo" because "foopro" is not
// inside "foo". A tab within a name survives stripping, so "foo\tpro" is not in "foopro". Blank
// texts trim to equal empty views and match, while truly empty ones are refused earlier. "()" and
// "-" both strip to nothing, and an empty text is contained in any other.
INSTANTIATE_TEST_SUITE_P(
    Table, NameMatchesTest,
    ::testing::Values(
        NameCase{"display name equals sname", u"Other", u"Foo", 0, u"foo", 2, true},
        NameCase{"name equals sname, trimmed, case ignored", u" Foo Pro\t", u"Something", 0, u"FOO PRO ", 2, true},
        NameCase{"hyphen and brackets removed", u"Foo Pro", u"Foo Pro 7.2 (x64)", 1, u"foo-pro", 2, true},
        NameCase{"brackets in the name", u"FOO(PRO)", u"Foo-Pro Suite", 0, u"foo pro", 2, true},
        NameCase{"sname must contain the name", u"Foo Pro", u"Foo Pro 7", 0, u"Foo", 2, false},
        NameCase{"display must contain the sname", u"Foo", u"Foo Bar", 0, u"Foo Baz", 2, false},
        NameCase{"sname between name and display", u"Foo", u"Foo Pro Max", 0, u"foo pro", 2, true},
        NameCase{"a tab inside is not removed", u"Foo\tPro", u"Foo\tPro 2", 0, u"FooPro", 2, false},
        NameCase{"empty name", u"", u"Foo", 0, u"Foo", 2, false},
        NameCase{"empty display name", u"Foo", u"", 0, u"Foo", 2, false},
        NameCase{"empty sname", u"Foo", u"Foo", 0, u"", 2, false},
        NameCase{"blank texts are not empty", u" ", u"\t", 0, u"  ", 2, true},
        NameCase{"only removed characters", u"()", u"Foo", 0, u"-", 2, true},
        NameCase{"x64 entry, 32-bit candidate", u"Foo", u"Foo", 0, u"Foo", 1, false},
        NameCase{"x64 entry, 64-bit candidate", u"Foo", u"Foo", 1, u"Foo", 1, true},
        NameCase{"x32 entry, 64-bit candidate", u"Foo", u"Foo", 1, u"Foo", 0, false},
        NameCase{"any-platform entry", u"Foo", u"Foo", 1, u"Foo", 2, true}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in a parameter name, so other
      // characters become "_". Descriptions must stay distinct after that, since test names within
      // a suite must be unique.
      std::string name;
      for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

using MatchFunction = void (*)(MatchingState&, ServiceQueryContext&);

// The edge cases of matching, run on the index and on the literal scan.
class MatchCandidatesTest : public MatchingListsTest, public ::testing::WithParamInterface<MatchFunction> {
 protected:
  // Runs the matcher under test and returns its SoftList. The candidates remain in state_, so a
  // test can also inspect what matching did to them.
  std::vector<SoftListItem> Match(std::vector<MatchCandidate> candidates, const std::vector<CatalogueEntry>& catalogue) {
    CatalogueList().Assign(catalogue);
    state_.candidates = std::move(candidates);
    ServiceQueryContext context;
    GetParam()(state_, context);
    return context.SoftList;
  }
  MatchingState state_;
};

// The x64 entry fails on platform for a 32-bit candidate. Of the two left, "Foo Pro" comes first
// and matches by containment ("foo" in "foopro" in "foopro2"), so the exact "foo" behind it must
// not be preferred.
TEST_P(MatchCandidatesTest, FirstEntryInCatalogueOrderWins) {
  // A containment match before an exact one, and an entry the platform rules out before both.
  const auto soft = Match({Candidate(u"Foo", u"Foo Pro 2", u"1.0", 0)},
                          {Entry(u"x64", u"Foo", u"2.0", u"0", 1), Entry(u"contains", u"Foo Pro", u"2.0"),
                           Entry(u"exact", u"foo", u"2.0")});
  ASSERT_EQ(soft.size(), 1u);
  EXPECT_EQ(soft[0].srid, u"contains");
}

// Foo is 32-bit and skips the platform 1 entry for the platform 0 one. Bar is 64-bit and skips
// platform 0 for platform 2, which accepts either bitness.
TEST_P(MatchCandidatesTest, PlatformDecidesBetweenEqualNames) {
  const auto soft = Match({Candidate(u"Foo", u"Foo", u"1.0", 0), Candidate(u"Bar", u"Bar", u"1.0", 1)},
                          {Entry(u"foo64", u"Foo", u"1.0", u"0", 1), Entry(u"foo32", u"Foo", u"1.0", u"0", 0),
                           Entry(u"bar32", u"Bar", u"1.0", u"0", 0), Entry(u"barany", u"Bar", u"1.0", u"0", 2)});
  ASSERT_EQ(soft.size(), 2u);
  EXPECT_EQ(soft[0].srid, u"foo32");
  EXPECT_EQ(soft[1].srid, u"barany");
}

// The third candidate matches through its name, as its display name "Foo Lite" differs. Installed
// 1.0 against 2.0 gives status 1 with bits 1; installed 3.0 is newer than the offer and gives -1
// with bits 9.
TEST_P(MatchCandidatesTest, SeveralCandidatesMayMatchOneEntry) {
  const auto soft = Match({Candidate(u"Foo", u"Foo", u"1.0"), Candidate(u"Nothing", u"Nothing"),
                           Candidate(u"foo", u"Foo Lite", u"3.0")},
                          {Entry(u"7", u"FOO", u"2.0")});
  EXPECT_EQ(soft, (std::vector<SoftListItem>{{u"7", u"1.0", u"1", u"1"}, {u"7", u"3.0", u"-1", u"9"}}));
  EXPECT_EQ(MatchedList().Size(), 2u);
}

TEST_P(MatchCandidatesTest, EmptyCatalogueProducesNothing) {
  EXPECT_TRUE(Match({Candidate(u"Foo", u"Foo")}, {}).empty());
  EXPECT_TRUE(ResultList().Empty());
  EXPECT_TRUE(HideList().Empty());
  EXPECT_TRUE(MatchedList().Empty());
}

// 7.2 against stable 7.3 is status 1 with bits 1. Bar is level with stable 2.0 but behind beta
// 2.1, so it gets status 2 with bits 8.
TEST_P(MatchCandidatesTest, OffersAndHideEntriesFollowTheCandidates) {
  const auto soft = Match({Candidate(u"Foo Pro", u"Foo Pro 7.2 (x64)", u"7.2", 1), Candidate(u"Bar", u"Bar", u"2.0")},
                          {Entry(u"1", u"foo-pro", u"7.3"), Entry(u"2", u"bar", u"2.0", u"2.1")});
  EXPECT_EQ(soft, (std::vector<SoftListItem>{{u"1", u"7.2", u"1", u"1"}, {u"2", u"2.0", u"2", u"8"}}));
  const auto results = ResultList().Snapshot();
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].Name, u"Foo Pro");
  EXPECT_EQ(results[1].UpVersion, u"2.1");
  EXPECT_EQ(HideList().Snapshot(), (std::vector<HiddenVersionEntry>{{u"7.2", u"foo pro", u"", u"7.3", 0, 1},
                                                                    {u"2.0", u"bar", u"2.1", u"", 1, 0}}));
  // The result above still reads "Foo Pro": it took the name before the offer lower-cased it in
  // the candidate, and the hide entry carries the lower-cased form.
  EXPECT_EQ(state_.candidates[0].name, u"foo pro");
}

// The names depend on the order of the values: index 0 is MatchCandidates, 1 is
// MatchCandidatesLiteral.
INSTANTIATE_TEST_SUITE_P(Builds, MatchCandidatesTest, ::testing::Values(&MatchCandidates, &MatchCandidatesLiteral),
                         [](const auto& info) { return info.index == 0 ? "Index" : "Literal"; });

// Returns shared ownership, so the index may be used and compared after the list's lock is
// released.
std::shared_ptr<const CatalogueIndex> KeptIndex() {
  return CatalogueList().Read(
      [](const std::vector<CatalogueEntry>& catalogue, std::uint64_t generation) { return CatalogueListIndex(catalogue, generation); });
}

// The index is built once per catalogue and follows every change of the list.
TEST_F(MatchingListsTest, TheKeptIndexFollowsTheCatalogueList) {
  // Runs the indexed matcher on a fresh state and gives the matched entries' ids in candidate
  // order; a candidate without a match leaves no item.
  const auto srids = [](std::vector<MatchCandidate> candidates) {
    MatchingState state;
    state.candidates = std::move(candidates);
    ServiceQueryContext context;
    MatchCandidates(state, context);
    std::vector<Text> out;
    for (const auto& item : context.SoftList) out.push_back(item.srid);
    return out;
  };
  CatalogueList().Assign({Entry(u"a", u"Foo", u"2.0")});
  IndexCatalogueList();
  // Holding this pointer keeps the first index alive, so a rebuilt one could not take its address
  // and pass for it in the comparison below.
  const auto built = KeptIndex();
  EXPECT_EQ(srids({Candidate(u"Foo", u"Foo", u"1.0")}), (std::vector<Text>{u"a"}));
  EXPECT_EQ(KeptIndex(), built);  // matching used it as it was

  CatalogueList().Assign({Entry(u"b", u"Foo", u"2.0")});
  EXPECT_EQ(srids({Candidate(u"Foo", u"Foo", u"1.0")}), (std::vector<Text>{u"b"}));
  // Once the entry is renamed, Foo finds nothing and Bar finds it, hence a single "b" for two
  // candidates.
  CatalogueList().Modify([](CatalogueEntry& e) { e.sname = u"Bar"; });
  EXPECT_EQ(srids({Candidate(u"Foo", u"Foo", u"1.0"), Candidate(u"Bar", u"Bar", u"1.0")}), (std::vector<Text>{u"b"}));
  // The new entry stands at position 1, behind the one now called Bar.
  CatalogueList().Append(Entry(u"c", u"Foo", u"2.0"));
  EXPECT_EQ(srids({Candidate(u"Foo", u"Foo", u"1.0")}), (std::vector<Text>{u"c"}));
  CatalogueList().Clear();
  EXPECT_TRUE(srids({Candidate(u"Foo", u"Foo", u"1.0")}).empty());
}

// Generated catalogues and candidates: names from a small alphabet with spaces, hyphens,
// brackets, changes of case, letters beyond ASCII and shared prefixes, so that exact hits,
// containment hits and ties by catalogue order all occur often.
class Generator {
 public:
  // The seed fixes the sequence of draws, so a seed reported by a failing test brings back the
  // same data in the same build.
  explicit Generator(unsigned seed) : rng_(seed) {}

  // Uniform over 0 to n - 1. n must be at least 1, because the distribution requires its lower
  // bound not to exceed its upper one.
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  // Chance(30) is true for draws 0 to 29 out of 0 to 99.
  bool Chance(int percent) { return Pick(100) < percent; }

  Text Word() {
    // Beyond ASCII: letters that stay below 0x100 when lower-cased (some from above it, as the
    // Kelvin sign and the dotted capital I), letters that do not, and a space that is kept.
    static const char16_t* const kPieces[] = {u"a", u"b", u"A", u"B", u"ab", u" ", u"-", u"(", u")", u"foo",
                                              u"Foo", u"pro", u"PRO", u"x", u"\t", u"\u00C9", u"\u00E9",
                                              u"\u212A", u"\u0130", u"\u03A9", u"\u03C9", u"\u00A0"};
    Text word;
    // Zero to three pieces, so a word can be empty.
    const int n = Pick(4);
    for (int k = 0; k < n; ++k) word += kPieces[Pick(std::size(kPieces))];
    return word;
  }

  Text Version() {
    static const char16_t* const kVersions[] = {u"1.0", u"1.1", u"2.0", u"2.0 beta 1", u"2.1", u"1.2.3.4",
                                                u"3.5.1", u"3.5.9", u"0"};
    return kVersions[Pick(std::size(kVersions))];
  }

  // The rare 3 is neither a bitness of a real program nor the value 2 that fits both, so it
  // matches only a candidate whose bitness is 3 too.
  int Platform() { return Chance(3) ? 3 : Pick(3); }
  int Bitness() { return Chance(3) ? 3 : Pick(2); }

  // Needs a size of at least 1 for the methods below, which pick from the catalogue and would call
  // Pick(0) on an empty one.
  std::vector<CatalogueEntry> Catalogue(int size) {
    std::vector<CatalogueEntry> catalogue;
    for (int k = 0; k < size; ++k) {
      Text sname = Chance(5) ? Text() : Word();
      // Replaces the draw above in 30% of the cases by an earlier name plus a word, as "foo" then
      // "foo-pro". An empty word repeats the earlier name, which leaves catalogue order to decide.
      if (!catalogue.empty() && Chance(30)) sname = catalogue[Pick(static_cast<int>(catalogue.size()))].sname + Word();
      catalogue.push_back({ToText(k), sname, Version(), Chance(40) ? Text(u"0") : Version(), Platform()});
    }
    return catalogue;
  }

  MatchCandidate Candidate(const std::vector<CatalogueEntry>& catalogue) {
    MatchCandidate c;
    const Text& known = catalogue[Pick(static_cast<int>(catalogue.size()))].sname;
    // Half of the non-empty names end in a prefix of a catalogue name. The + 1 lets the prefix be
    // the whole name and keeps Pick's argument positive when that name is empty.
    c.name = Chance(5) ? Text() : Chance(50) ? Word() + known.substr(0, Pick(static_cast<int>(known.size()) + 1)) : Word();
    // Surrounding a catalogue name with words sets up containment, with the entry's name inside
    // the display name.
    c.displayName = Chance(5) ? Text() : Chance(60) ? Word() + known + Word() : Word() + c.name + Word();
    if (Chance(20)) c.displayName = c.name;
    c.version = Version();
    c.bitness = Bitness();
    c.iconPath = Chance(50) ? u"C:\\P\\app.exe,0" : u"C:\\P\\app.ico";
    c.uninstallText = u"u" + c.name;
    return c;
  }

  std::vector<HiddenVersionEntry> HideEntries(const std::vector<MatchCandidate>& candidates) {
    std::vector<HiddenVersionEntry> hidden;
    // About a third of the candidates start with a stored entry, half of these under the
    // lower-cased name and half under the name as it stands, so matching meets existing entries as
    // well as absent ones.
    for (const MatchCandidate& c : candidates)
      if (Chance(30)) hidden.push_back({Version(), Chance(50) ? ToLower(c.name) : c.name, Version(), Version(), Pick(4), Pick(4)});
    return hidden;
  }

  RenameTable Renames(const std::vector<CatalogueEntry>& catalogue) {
    RenameTable table;
    // The lists below are filled even when the table is marked as not present, so both matchers
    // also meet a table in that state.
    table.Present = Chance(70);
    for (int k = 0; k < 4; ++k) {
      const Text& sname = catalogue[Pick(static_cast<int>(catalogue.size()))].sname;
      // Names come from the catalogue itself, so the version rules apply to entries that
      // candidates can match.
      table.VersionFixes.push_back({sname, Version(), Version()});
      table.FoldedNames.push_back(sname);
      table.TwoPartNames.push_back(catalogue[Pick(static_cast<int>(catalogue.size()))].sname);
    }
    return table;
  }

 private:
  std::mt19937 rng_;
};

// What a run leaves behind. Candidate names belong to it because ProcessMatch may lower-case them.
struct Outcome {
  std::vector<SoftListItem> softList;
  std::vector<UpdateResult> results;
  std::vector<HiddenVersionEntry> hidden;
  std::vector<MatchedProgram> matched;
  std::vector<Text> candidateNames;
};

// Takes the state by value, so a run's changes to candidate names do not reach the next one. The
// shared lists are reset before matching for the same reason.
Outcome RunOn(MatchFunction match, const std::vector<CatalogueEntry>& catalogue, MatchingState state,
              const std::vector<HiddenVersionEntry>& hidden) {
  CatalogueList().Assign(catalogue);
  HideList().Assign(hidden);
  ResultList().Clear();
  MatchedList().Clear();
  ServiceQueryContext context;
  match(state, context);
  // The snapshots are taken before another run can overwrite the lists; the empty last member is
  // filled by the loop below.
  Outcome out{context.SoftList, ResultList().Snapshot(), HideList().Snapshot(), MatchedList().Snapshot(), {}};
  for (const MatchCandidate& c : state.candidates) out.candidateNames.push_back(c.name);
  return out;
}

class DifferentialTest : public MatchingListsTest {};

// Builds the index straight from the catalogue, without the shared list, and compares positions
// rather than records. 300 seeds with 40 candidates each give 12000 comparisons.
TEST_F(DifferentialTest, IndexFindsTheEntryTheLiteralScanFinds) {
  int exactHits = 0, containmentHits = 0, misses = 0;
  for (unsigned seed = 1; seed <= 300; ++seed) {
    Generator gen(seed);
    const auto catalogue = gen.Catalogue(1 + gen.Pick(120));
    const CatalogueIndex index(catalogue);
    for (int k = 0; k < 40; ++k) {
      const MatchCandidate c = gen.Candidate(catalogue);
      // Stays kNone until the first hit, which also ends the loop, so this is the earliest
      // matching position.
      std::size_t literal = CatalogueIndex::kNone;
      for (std::size_t pos = 0; pos < catalogue.size() && literal == CatalogueIndex::kNone; ++pos)
        if (NameMatches(c, catalogue[pos])) literal = pos;
      ASSERT_EQ(index.FirstMatch(c), literal)
          << "seed " << seed << ", name \"" << Utf16ToUtf8(c.name) << "\", display name \""
          << Utf16ToUtf8(c.displayName) << "\", bitness " << c.bitness;
      if (literal == CatalogueIndex::kNone) {
        ++misses;
      } else {
        // Sorts the hit by kind: equal trimmed, lower-cased keys count as exact, and other hits
        // must have come through containment.
        const Text s = MatchKey(catalogue[literal].sname);
        (s == MatchKey(c.displayName) || s == MatchKey(c.name) ? exactHits : containmentHits)++;
      }
    }
  }
  // The generator must exercise every path, or agreement proves little.
  EXPECT_GT(exactHits, 500);
  EXPECT_GT(containmentHits, 500);
  EXPECT_GT(misses, 500);
}

// Compares complete outcomes, including the order of records, with a rename table and stored hide
// entries in play.
TEST_F(DifferentialTest, IndexAndLiteralScanLeaveTheSameRecords) {
  std::size_t offered = 0;
  for (unsigned seed = 1; seed <= 200; ++seed) {
    Generator gen(seed);
    const auto catalogue = gen.Catalogue(1 + gen.Pick(80));
    MatchingState state;
    // Pick runs once, for the starting value, giving 0 to 59 candidates; a check without
    // candidates is therefore among the cases.
    for (int k = gen.Pick(60); k > 0; --k) state.candidates.push_back(gen.Candidate(catalogue));
    state.renameTable = gen.Renames(catalogue);
    const auto hidden = gen.HideEntries(state.candidates);

    // Both calls copy the same state and receive the same hide entries, so a difference between
    // the outcomes comes from the matchers.
    const Outcome literal = RunOn(&MatchCandidatesLiteral, catalogue, state, hidden);
    const Outcome indexed = RunOn(&MatchCandidates, catalogue, state, hidden);
    // Adds the seed to the message of an assertion that fails below.
    SCOPED_TRACE("seed " + std::to_string(seed));
    ASSERT_EQ(indexed.softList, literal.softList);
    ASSERT_EQ(indexed.results, literal.results);
    ASSERT_EQ(indexed.hidden, literal.hidden);
    ASSERT_EQ(indexed.matched, literal.matched);
    ASSERT_EQ(indexed.candidateNames, literal.candidateNames);
    offered += literal.results.size();
  }
  // Guards against agreement on empty lists: without offers, the comparison of results would hold
  // trivially.
  EXPECT_GT(offered, 200u);
}

}  // namespace
}  // namespace vq
