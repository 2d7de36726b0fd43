// One whole check as the commands run it (check and the background detector): a client of the
// check engine that shows its progress and turns its outcome into a report.
#pragma once

#include <string>

#include "update_report.h"

namespace vq::cli {

// Checks the machine, shows the progress on stderr unless `quiet`, and fills `report`. An exit
// code: kExitOk when the check reached the update service, whatever it found; kExitFailure when
// the check could not run, the service could not be reached or answered wrongly, or the outcome
// could not be saved (the report then says so); 130 when stopped by Ctrl-C.
int RunWholeCheck(const std::string& machinePrefix, bool quiet, UpdateReport& report);

}  // namespace vq::cli
