// The customisation sync with the update service's form endpoint "customize_results.php": the
// user's visibility choices go up from the results window (push), come down into every check
// (pull) and, while the results page is open, into the shown results (poll).
//
// Every function is safe beside the check, the poller and the windows: the shared lists are
// touched only through their locks, one list at a time. Nothing here throws; every network
// failure counts as an empty answer, every file failure is ignored.
#pragma once

#include <cstdint>
#include <vector>

#include "base/text.h"
#include "pipeline/update_records.h"

namespace vq {

// The service's identifier of this user: "UserFlagId" under "\\Velquist". Reading creates the
// key when it cannot be opened and then gives empty text.
Text ReadUserFlagId();
// Writing refuses an identifier too long to read back (500 characters and more); true unless
// the store failed to take it. An identifier the store did not take is not lost: this process
// reads it in place of the stored one, and stores it at the first read that the store takes.
bool WriteUserFlagId(const Text& id);

// The form bodies. Every value is percent-encoded (its narrow form, unreserved characters
// kept), so an identifier or document holding "&", "=" or "%" cannot add or change a field.
Text PullRequestBody(const Text& id);
Text PushRequestBody(const Text& id, const Text& document);
// The narrow form of `value`, percent-encoded for a form body.
Text FormEncode(const Text& value);

// One form POST of `body` to the service's "customize_results.php". The answer's body (as
// UTF-8) when the service answered 200; empty for an empty body (no request is made), an
// unusable service address, or any failure of the exchange.
Text PostCustomiseForm(const Text& body);

// The check's pull (up to three requests 300 ms apart): merges the service's choices into
// HideList by the catalogue's program names and saves the hide file. False only when the
// service answered and did not confirm the identifier ("ot" not 1).
bool PullCustomisations(const Text& id, const std::vector<CatalogueEntry>& catalogue);
bool PullCustomisations(const Text& id);  // with CatalogueList, read under its lock

// One poll with the stored identifier: when the service has new choices ("dy" 1), applies them
// to ResultList and HideList, saves both files and posts message 2224 to the main window.
// Sets `slow` when the service asks the poller to slow down ("wc" 0); never clears it.
void PollCustomisations(bool& slow);

// Sends the visibility of `results` (the results window's changed ones) and whether beta
// updates are shown; up to three requests 200 ms apart. The answer is not used.
void PushCustomisations(bool onlyStable, const std::vector<UpdateResult>& results);

// The push document: {"cr":[{ID:bits},...],"hbv":0|1}, "cr" in ascending ID order and only when
// there is a result; each ID's bits are the OR of its results' VisibilityBits.
Text PushDocument(bool onlyStable, const std::vector<UpdateResult>& results);

// Copies the states of ResultList into the matching HideList entries (by name and offered
// version, both without regard to case), then saves the results file.
void CopyVisibilityToHideList();

// The message the poller posts to the main window (found by its title, catalog text "4000006")
// after it applied new choices: recount the shown updates.
inline constexpr std::uint32_t kRecountMessage = 2224;
inline constexpr std::intptr_t kRecountLParam = 2;
inline constexpr char16_t kMainWindowTitleId[] = u"4000006";

// The service's wire names.
inline constexpr char kCustomiseEndpoint[] = "customize_results.php";

}  // namespace vq
