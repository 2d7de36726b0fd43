#include "platform/crash_reporter.h"

namespace vq {

// A crash on Linux is the system's to report (core dumps, the journal).
void InstallCrashReporter() {}
void InstallCrashReporter(const std::filesystem::path&) {}

}  // namespace vq
