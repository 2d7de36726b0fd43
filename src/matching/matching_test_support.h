// Shared pieces of the matching tests: record comparison and printing, a fixture that gives
// each test empty process-wide lists, and short builders.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "base/utf.h"
#include "matching/match_candidates.h"
#include "pipeline/update_records.h"

namespace vq {

// These comparisons and printers stand in namespace vq because GoogleTest and std::vector find
// them by argument-dependent lookup through the record types. A field added to a record must be
// added to both, or a difference in it goes unseen.
inline bool operator==(const SoftListItem& a, const SoftListItem& b) {
  return a.srid == b.srid && a.version == b.version && a.status == b.status && a.flags == b.flags;
}
inline bool operator==(const UpdateResult& a, const UpdateResult& b) {
  return a.Version == b.Version && a.Name == b.Name && a.UpVersion == b.UpVersion && a.Icon == b.Icon &&
         a.ID == b.ID && a.unstall == b.unstall && a.nPlatform == b.nPlatform && a.IsBeta == b.IsBeta &&
         a.State == b.State;
}
inline bool operator==(const HiddenVersionEntry& a, const HiddenVersionEntry& b) {
  return a.Version == b.Version && a.Name == b.Name && a.BetaVersion == b.BetaVersion &&
         a.StabVersion == b.StabVersion && a.BetaSet == b.BetaSet && a.StabSet == b.StabSet;
}
inline bool operator==(const MatchedProgram& a, const MatchedProgram& b) {
  return a.srid == b.srid && a.version == b.version && a.status == b.status && a.nameLower == b.nameLower &&
         a.flags == b.flags;
}

// The texts are UTF-16; converting them to UTF-8 makes a failure readable on a narrow stream.
inline void PrintTo(const SoftListItem& r, std::ostream* os) {
  *os << "{" << Utf16ToUtf8(r.srid) << ", " << Utf16ToUtf8(r.version) << ", " << Utf16ToUtf8(r.status) << ", "
      << Utf16ToUtf8(r.flags) << "}";
}
inline void PrintTo(const UpdateResult& r, std::ostream* os) {
  *os << "{" << Utf16ToUtf8(r.Version) << ", " << Utf16ToUtf8(r.Name) << ", " << Utf16ToUtf8(r.UpVersion) << ", "
      << Utf16ToUtf8(r.Icon) << ", " << Utf16ToUtf8(r.ID) << ", " << Utf16ToUtf8(r.unstall) << ", " << r.nPlatform
      << ", " << r.IsBeta << ", " << r.State << "}";
}
inline void PrintTo(const HiddenVersionEntry& r, std::ostream* os) {
  *os << "{" << Utf16ToUtf8(r.Version) << ", " << Utf16ToUtf8(r.Name) << ", beta " << Utf16ToUtf8(r.BetaVersion)
      << ", stable " << Utf16ToUtf8(r.StabVersion) << ", BetaSet " << r.BetaSet << ", StabSet " << r.StabSet << "}";
}
inline void PrintTo(const MatchedProgram& r, std::ostream* os) {
  *os << "{" << Utf16ToUtf8(r.srid) << ", " << Utf16ToUtf8(r.version) << ", " << Utf16ToUtf8(r.status) << ", "
      << Utf16ToUtf8(r.nameLower) << ", " << Utf16ToUtf8(r.flags) << "}";
}

// Each test starts and ends with empty process-wide lists.
class MatchingListsTest : public ::testing::Test {
 protected:
  // The constructor covers what earlier code left in the lists, and the destructor runs even after
  // a failed ASSERT, so no test passes records on to the next.
  MatchingListsTest() { ClearLists(); }
  ~MatchingListsTest() override { ClearLists(); }

  static void ClearLists() {
    CatalogueList().Clear();
    HideList().Clear();
    ResultList().Clear();
    MatchedList().Clear();
  }
};

// Takes the name as given, without normalising it, so a test controls both names. The other texts
// stay empty, and bitness 0 means 32-bit.
inline MatchCandidate Candidate(Text name, Text displayName, Text version = u"1.0", int bitness = 0) {
  MatchCandidate c;
  c.name = std::move(name);
  c.displayName = std::move(displayName);
  c.version = std::move(version);
  c.bitness = bitness;
  return c;
}

// By default the entry fits any bitness and has no beta, since its beta version is "0"; paired
// with a default Candidate it is up to date, as both versions are 1.0.
inline CatalogueEntry Entry(Text srid, Text sname, Text shsv = u"1.0", Text shbv = u"0", int platform = 2) {
  return CatalogueEntry{std::move(srid), std::move(sname), std::move(shsv), std::move(shbv), platform};
}

}  // namespace vq
