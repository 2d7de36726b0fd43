// One whole check as the commands run it (check and the background detector).
#pragma once

#include <string>

#include "update_report.h"

namespace vq::cli {

// Runs a check of the machine on a worker thread, shows its progress on stderr unless `quiet`,
// does the end-of-check bookkeeping and fills `report`. An exit code: kExitOk when the check
// ran, whatever it found.
int RunWholeCheck(const std::string& machinePrefix, bool quiet, UpdateReport& report);

}  // namespace vq::cli
