// Executables and shortcuts read from native paths of this machine with our own readers: the
// Wine-prefix backend after mapping a Windows path, and the tools that inspect a single file.
// The files belong to the scanned machine and may be anything: only regular files are read
// (never a FIFO or a device), and never more than the readers need.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/executables.h"

namespace vq {

// Finds the native path of a Windows path without regard to case; empty when there is none.
class NativePathFinder {
 public:
  virtual ~NativePathFinder() = default;
  virtual std::string Find(TextView windowsPath) = 0;
};

// A file by its native path, and how to find it when nothing is at that exact path (a Windows
// path names a file without regard to case): the exact path costs one open, the search only
// happens when it fails. A scan names thousands of files: the path is the caller's, not a copy,
// and lives as long as the NativeFile (which is never copied).
struct NativeFile {
  NativeFile(const std::filesystem::path& path) : owned(path.string()), exact(owned) {}  // NOLINT: a path is a file
  NativeFile(const std::string& path, NativePathFinder* finder, TextView windowsPath, int folder = -1,
             std::size_t nameAt = 0)
      : exact(path), finder(finder), windowsPath(windowsPath), folder(folder), nameAt(nameAt) {}
  NativeFile(const NativeFile&) = delete;
  NativeFile& operator=(const NativeFile&) = delete;
  std::string owned;  // the path when made from a path object
  const std::string& exact;
  NativePathFinder* finder = nullptr;
  TextView windowsPath;
  // An open folder the file is an entry of, and where its name starts in `exact`: the file is
  // opened relative to it. -1: by the whole path.
  int folder = -1;
  std::size_t nameAt = 0;
};

std::optional<std::uint32_t> ReadBinaryType(const NativeFile& file);
std::unique_ptr<VersionResource> ReadVersionInfo(const NativeFile& file);
// Both from one opening of the file.
ExecutableFacts InspectExecutable(const NativeFile& file);
// The same, the file's headers read through `window`, whose room a caller reading many keeps.
ExecutableFacts InspectExecutable(const NativeFile& file, std::string& window);
Text ReadShortcutFile(const NativeFile& file);
// The same, the file's bytes read into `buffer`, whose room a caller reading many keeps.
Text ReadShortcutFile(const NativeFile& file, std::string& buffer);

// The whole of a regular file of at most `maxBytes`. False, with the reason in `error` ("is not
// a regular file", "is larger than 128 MiB", the system's message), otherwise.
bool ReadRegularFile(const NativeFile& file, std::uint64_t maxBytes, std::string& out,
                     std::string& error);

// The three readers as a service whose paths are native paths (UTF-8 in the texts).
Executables& HostExecutables();

}  // namespace vq
