// The two files that keep the outcome of checks across runs: the hide file "XMLTEST.xml" (the
// HideList) and the results file "XMLTESTAll.xml" (the ResultList), both in the data folder.
// Nothing here throws; a failure leaves the previous file in place.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/text.h"
#include "pipeline/update_records.h"
#include "platform/file_lock.h"

namespace vq {

// The program's data folder as text; empty when the platform cannot tell.
Text GetDataFolder();
// The folder of what every machine of the user shares (the catalogue, the data's lock): the
// data folder itself unless a machine of its own is chosen.
Text GetSharedDataFolder();

// Each writer replaces its file with the entries, in order; an empty list removes the file.
// True when the file on disk now matches the list. A failed write keeps the previous file.
bool SaveHiddenVersions(const std::vector<HiddenVersionEntry>& entries);
bool SaveUpdateResults(const std::vector<UpdateResult>& results);

// Each reader replaces its list with what the file holds. A missing or unparsable file leaves
// the list empty; an unparsable file is kept. A hide file in an older layout (an entry with five
// or fewer fields) is removed while reading; the entries read before that one are kept.
void LoadHiddenVersions();
void LoadUpdateResults();

// Takes the cross-process lock of the data folder, for a whole check or one change of the two
// files (hide/show, the results window's OK, a customisation poll). When another holder has it,
// `onWaiting` runs once and the lock is waited for, until `stop` (polled) says to give up. Null
// when it was given up, or when the data folder cannot hold a lock file (then `error` says why and
// the caller goes on unlocked or refuses, as fits).
std::unique_ptr<FileLock> LockDataFolder(const std::function<void()>& onWaiting, const std::function<bool()>& stop,
                                         std::string& error);
// True while this process holds the lock (its own check runs). Its lists are shared in memory,
// so a save here then goes on unlocked: waiting would wait for ourselves.
bool DataFolderLockedHere();

}  // namespace vq
