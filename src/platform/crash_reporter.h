// The crash reporter: a crash that nothing handled leaves a minidump in the data folder
// ("crash-<process id>.dmp") and a line on standard error, then the process ends without the
// system's crash dialog. Windows only; on Linux it does nothing. Nothing depends on it.
#pragma once

#include <filesystem>

namespace vq {

// Into the data folder of NativeAppPaths(); the front ends call it first thing at start.
void InstallCrashReporter();
// Into `folder`, created when a crash needs it.
void InstallCrashReporter(const std::filesystem::path& folder);

}  // namespace vq
