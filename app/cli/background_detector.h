// velquist -autorun: the log-on start. When the last check is stale or there was none, run a
// check quietly and announce what it found as a desktop notification.
#pragma once

namespace vq::cli {

// "-autorun" anywhere in the command line, as the program has always taken it.
bool HasAutorunArgument(int argc, char** argv);
int RunBackgroundDetector();

}  // namespace vq::cli
