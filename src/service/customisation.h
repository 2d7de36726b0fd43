// The customisation sync with the update service's form endpoint "customize_results.php": the
// user's visibility choices go up from the results window (push), come down into every check
// (pull) and, while the results page is open, into the shown results (poll).
//
// Every function is safe beside the check, the poller and the windows: the shared lists are
// touched only through their locks, one list at a time. Nothing here throws; every network
// failure counts as an empty answer (a push's is also told to its caller), every file failure
// is ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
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
// HideList by the catalogue's program names. False only when the service answered and did not
// confirm the identifier ("ot" not 1). `merged` is set when the choices went into HideList; the
// hide file is then the caller's to write: a check writes it with its result files, once it can
// no longer be stopped, so a stopped check leaves the file as it was.
bool PullCustomisations(const Text& id, const std::vector<CatalogueEntry>& catalogue, bool& merged);
bool PullCustomisations(const Text& id, bool& merged);  // with CatalogueList, read under its lock

// The longest pull answer taken for a catalogue of `programs` entries (a larger one counts as
// no answer). The answer names at most each program of the catalogue once, in a member such as
// {\"1003\":\"12\"} (18 bytes) inside its "cr" text; 256 bytes a program leave room for
// identifiers of 100 and more characters, escaped twice, and for spacing. 1 MiB more is room
// for the rest of the answer and for the choices of a user whose catalogue is not at hand (the
// poller before any check of this run). Never more than any answer may have.
inline constexpr std::size_t kPullAnswerEnvelopeBytes = 1u << 20;
inline constexpr std::size_t kPullAnswerBytesPerProgram = 256;
std::size_t PullAnswerLimit(std::size_t programs);

// One poll with the stored identifier: when the service has new choices ("dy" 1), applies them
// to ResultList and HideList, saves both files and posts message 2224 to the main window.
// Sets `slow` when the service asks the poller to slow down ("wc" 0); never clears it.
void PollCustomisations(bool& slow);

// The whole push, every attempt and pause, ends within this. It runs on the results window's
// thread, and `hide` and `show` hold the data folder's lock while it runs, which a check waits
// for. One small form a healthy service answers within a second; 20 s leave room for a slow
// link or a busy service, and stay well below a whole check's network deadline (75 s for all
// of its requests, the catalogue download among them).
inline constexpr int kPushDeadlineMs = 20000;

// How a push ended: `sent` when the service took it (status 200); else `problem` says what
// kept it from the service ("no answer within 20 s (the update service could not be reached)").
struct PushOutcome {
  bool sent = false;
  std::string problem;
};

// Sends the visibility of `results` (the results window's changed ones) and whether beta
// updates are shown; up to three requests 200 ms apart, all within `deadlineMs`. The answer's
// content is not used.
PushOutcome PushCustomisations(bool onlyStable, const std::vector<UpdateResult>& results,
                               int deadlineMs = kPushDeadlineMs);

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
