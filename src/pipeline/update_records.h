// The records a check leaves behind and the process-wide lists that hold them.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>

#include "base/text.h"
#include "base/mutex.h"
#include "pipeline/shared_list.h"

namespace vq {

// One program the update service knows, from the catalogue file.
struct CatalogueEntry {
  Text srid;
  Text sname;
  Text shsv;          // newest stable version
  Text shbv;          // newest beta version; "0": no beta
  int platform = 2;   // 0 "x32", 1 "x64", 2 anything else or missing
};

// One matched program as reported to the service: always all four texts.
struct SoftListItem {
  Text srid;
  Text version;  // installed version as matching left it
  Text status;   // "-1".."3"; "0" and "-1" offer no update; bit 1 stable, bit 2 beta
  Text flags;    // decimal VisibilityBits
};

// Six bits of visibility per program, as sent to and received from the service.
namespace visibility {
constexpr int kStableShown = 1;
constexpr int kStableThisHidden = 2;
constexpr int kStableAllHidden = 4;
constexpr int kBetaShown = 8;
constexpr int kBetaThisHidden = 16;
constexpr int kBetaAllHidden = 32;
}  // namespace visibility
using VisibilityBits = int;

enum VersionVisibility : int {
  ShowAllVersions = 1,
  HideThisVersion = 2,
  HideAllVersions = 3,
};

// One offered update of one installed program on one track.
struct UpdateResult {
  Text Version;    // installed version
  Text Name;       // as shown to the user
  Text UpVersion;  // offered version
  Text Icon;
  Text ID;         // srid
  Text unstall;
  int nPlatform = 0;
  int IsBeta = 0;
  int State = ShowAllVersions;  // not stored in the results file
};

// The user's visibility choice for one program, kept across checks.
struct HiddenVersionEntry {
  Text Version;
  Text Name;  // compared without regard to case
  Text BetaVersion;
  Text StabVersion;
  int BetaSet = 0;  // 0 none, else a VersionVisibility
  int StabSet = 0;
};

// One matched installed program, kept for the windows (they only ask whether there is any).
struct MatchedProgram {
  Text srid;
  Text version;
  Text status;
  Text nameLower;
  Text flags;
};

// The texts a check leaves for the main window; each field is overwritten whole.
class CheckSummary {
 public:
  struct Fields {
    Text TotalCount = u"0";
    Text StableCount = u"0";
    Text BetaCount = u"0";
    Text ResultsUrl;
  };
  Fields Get() const;
  void Set(const Fields& fields);
  void SetCounts(const Text& total, const Text& stable, const Text& beta);
  void SetBetaCount(const Text& beta);
  void SetResultsUrl(const Text& url);
  // "0", "0", "0" and no address: the outcome of a failed or empty exchange.
  void Reset();

 private:
  mutable Mutex mutex_;
  Fields fields_ VQ_GUARDED_BY(mutex_);
};

// The running check's progress. `percent` is read and written whole by the worker and the
// UI thread.
class CheckProgress {
 public:
  using ProgressCallback = std::function<void(int percent)>;

  int percent() const { return percent_.load(); }
  void set_percent(int value) { percent_.store(value); }
  int lastReported() const { return lastReported_.load(); }

  // Set by the main window before it starts the worker; may be empty.
  void SetCallback(ProgressCallback callback);

  // Sets the percent; with a callback, records and hands the value to it on this thread.
  void Report(int percent);

 private:
  std::atomic<int> percent_{0};
  std::atomic<int> lastReported_{0};
  Mutex callbackMutex_;
  ProgressCallback callback_ VQ_GUARDED_BY(callbackMutex_);
};

// The process-wide state of checks. Who touches what:
// - the check's worker (CheckEngine) clears and fills all four lists and the summary while a check
//   runs, and puts them back as they were when the check is cancelled;
// - between checks the results window, `velquist hide/show` (under the data folder's lock) and the
//   customisation poller change ResultList and HideList, and the windows read everything;
// - every access holds the list's own mutex (SharedList), so a reader never sees a half change;
//   what is consistent across lists is what one check or one OK left there.
SharedList<CatalogueEntry>& CatalogueList();
SharedList<HiddenVersionEntry>& HideList();
SharedList<UpdateResult>& ResultList();
SharedList<MatchedProgram>& MatchedList();
CheckSummary& Summary();
CheckProgress& Progress();

// Reports progress of the running check (and is where a paused check waits).
void ReportProgress(int percent);

}  // namespace vq
