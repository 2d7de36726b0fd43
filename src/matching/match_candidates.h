// Matching the candidates against the service catalogue: which installed programs the service
// knows, whether a newer stable or beta version is offered, and the records that follow.
#pragma once

#include "base/text.h"
#include "matching/match_candidate.h"
#include "pipeline/check_run.h"
#include "pipeline/update_records.h"

namespace vq {

// The entry's platform is 2 or the candidate's bitness, and the candidate's display name or
// name equals the entry's name (trimmed, case ignored), or, with spaces, "-", "(" and ")"
// removed as well, the entry's name contains the name and the display name contains the
// entry's name. Empty texts match nothing.
bool NameMatches(const MatchCandidate& candidate, const CatalogueEntry& entry);

// Processes each candidate with the first catalogue entry, in catalogue order, that it
// NameMatches: appends to the context's SoftList and to ResultList, HideList and MatchedList.
// The catalogue's index (CatalogueListIndex) is kept with the list, so a candidate's search
// does not grow with its size. The search holds the catalogue's lock; the records are made
// after it is released.
void MatchCandidates(MatchingState& state, ServiceQueryContext& context);
// The same by trying every entry for every candidate; the reference for the index.
void MatchCandidatesLiteral(MatchingState& state, ServiceQueryContext& context);

// The records of one match. Lower-cases the candidate's name when an update is offered.
void ProcessMatch(const CatalogueEntry& entry, const MatchingState& state, MatchCandidate& candidate,
                  ServiceQueryContext& context);

// The steps of ProcessMatch.

// The icon path cut after its first ".exe" (at a position above 0); without one, the text up
// to its last "." with ".exe" appended. Empty stays empty.
Text ResultIconPath(TextView iconPath);

// The installed version after the rename table's version fix (type 3) and folding (type 2)
// for the service name `sname`.
Text AdjustedVersion(const RenameTable& table, TextView sname, Text version);
// The number of version key elements compared for `sname`: 2 for a two-part name (type 1),
// else 6.
int ComparedElements(const RenameTable& table, TextView sname);

// -1 installed is newer, 0 up to date, 1 stable update, 2 beta update, 3 both. A beta "0" is
// no beta; the beta decides only when it is newer than the stable.
int MatchStatus(TextView installed, TextView stable, TextView beta, int count);

// The initial VisibilityBits of a status: 0 for 0, 1 for 1, 8 for 2, 9 for 3 and -1.
VisibilityBits StatusFlags(int status);

// Brings a stored hide entry up to an offered update of status 1, 2 or 3 and returns the
// program's VisibilityBits.
VisibilityBits SettleHiddenEntry(HiddenVersionEntry& entry, int status, TextView installed, TextView stable,
                                 TextView beta);

}  // namespace vq
