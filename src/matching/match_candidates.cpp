/*
 * Pairs installed programs with service catalogue entries and hands each pair to ProcessMatch.
 * Both public matchers run through MatchWith and differ in the finder they pass: one asks the
 * catalogue's kept index, the other tries NameMatches on the entries in turn. The pairs are
 * collected first and processed afterwards.
 */
#include "matching/match_candidates.h"

#include <utility>
#include <vector>

#include "matching/catalogue_index.h"
#include "matching/match_key.h"

namespace vq {
namespace {

struct Match {
  std::size_t candidate;
  CatalogueEntry entry;
};

// Finds every candidate's entry under the catalogue's lock, then processes the matches in
// candidate order with the lock released (processing takes the other lists' locks).
template <typename FindFirst>
void MatchWith(MatchingState& state, ServiceQueryContext& context, FindFirst&& findFirst) {
  std::vector<Match> matches;
  CatalogueList().Read([&](const std::vector<CatalogueEntry>& catalogue, std::uint64_t generation) {
    if (catalogue.empty() || state.candidates.empty()) return;
    // Built once per call, under the lock, so the finder may refer to the catalogue directly.
    auto find = findFirst(catalogue, generation);
    for (std::size_t i = 0; i < state.candidates.size(); ++i) {
      const std::size_t pos = find(state.candidates[i]);
      // The entry is copied because the list may change once the lock is released; the candidate
      // stays ours, so its position is enough.
      if (pos != CatalogueIndex::kNone) matches.push_back({i, catalogue[pos]});
    }
  });
  for (const Match& m : matches) ProcessMatch(m.entry, state, state.candidates[m.candidate], context);
}

}  // namespace

bool NameMatches(const MatchCandidate& candidate, const CatalogueEntry& entry) {
  if (entry.platform != 2 && entry.platform != candidate.bitness) return false;
  // Tested before trimming, so a text of blanks passes and can equal another blank one.
  if (candidate.displayName.empty() || candidate.name.empty() || entry.sname.empty()) return false;
  const TextView display = TrimmedView(candidate.displayName);
  const TextView name = TrimmedView(candidate.name);
  const TextView sname = TrimmedView(entry.sname);
  if (EqualsNoCase(display, sname) || EqualsNoCase(name, sname)) return true;

  // The reference scan calls this for every pair; reused buffers keep it from allocating.
  thread_local Text d, n, s;
  StrippedLowerInto(display, d);
  StrippedLowerInto(name, n);
  StrippedLowerInto(sname, s);
  // For name "Foo", entry "foo-pro" and display name "Foo Pro 7.2 (x64)": "foo" is in "foopro",
  // which is in "foopro7.2x64".
  return Contains(s, n) && Contains(d, s);
}

void MatchCandidates(MatchingState& state, ServiceQueryContext& context) {
  MatchWith(state, context, [](const std::vector<CatalogueEntry>& catalogue, std::uint64_t generation) {
    return [index = CatalogueListIndex(catalogue, generation)](const MatchCandidate& c) { return index->FirstMatch(c); };
  });
}

void MatchCandidatesLiteral(MatchingState& state, ServiceQueryContext& context) {
  MatchWith(state, context, [](const std::vector<CatalogueEntry>& catalogue, std::uint64_t) {
    return [&catalogue](const MatchCandidate& c) {
      for (std::size_t pos = 0; pos < catalogue.size(); ++pos)
        if (NameMatches(c, catalogue[pos])) return pos;
      return CatalogueIndex::kNone;
    };
  });
}

}  // namespace vq
