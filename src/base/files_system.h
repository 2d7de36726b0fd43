// What files.cpp asks of each system's side: files_win32.cpp or files_posix.cpp.
#pragma once

#include <cstddef>
#include <filesystem>

#include "base/files.h"

namespace vq::files_system {

unsigned long CurrentProcessId();
// Whether a process of that id runs (or exists and is not ours to look at).
bool ProcessIsRunning(unsigned long long pid);
// The file's bytes (when `wantBytes`) and stamp; kTooLarge past `maxBytes`.
FileRead ReadNative(const std::filesystem::path& path, std::size_t maxBytes, bool wantBytes);
// Renames `from` over `path`, durably.
bool MoveOver(const std::filesystem::path& from, const std::filesystem::path& path);

// "<name>.tmp<pid>-<n>", in files.cpp: the writer's process id tells later writers whether it is
// still alive.
std::filesystem::path TemporaryPath(const std::filesystem::path& path, unsigned long pid);

}  // namespace vq::files_system
