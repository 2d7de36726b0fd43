// What the command line tells of the log-on start (velquist autostart, velquist status, the
// first check), in one place.
#pragma once

#include <string>

namespace vq::cli {

// "Log-on start: on" with what it runs, or "Log-on start: off" with why where the entry is
// there but cannot start (its program gone, turned off). Lines without the final line break.
std::string LogonStartText();

// Before a check: whether this is the first one of the installation (no "FirstRun" yet).
bool BeforeFirstCheck();
// After the check that was the first: says once, on standard error, that the log-on start is
// now on (or could not be made).
void TellFirstLogonStart();

}  // namespace vq::cli
