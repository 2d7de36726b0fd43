// velquist -autorun: the log-on start. Each machine whose last check is stale or that was never
// checked is checked quietly; what they found is announced by one desktop notification.
#pragma once

namespace vq::cli {

// "-autorun" anywhere in the command line, as the program has always taken it.
bool HasAutorunArgument(int argc, char** argv);
int RunBackgroundDetector();

}  // namespace vq::cli
