// An advisory lock on a file, held across processes: one check, or one hide/show, at a time per
// data folder. Linux: flock on the file; Windows: LockFileEx. The lock goes with the object (and
// with the process, however it ends).
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace vq {

class FileLock {
 public:
  virtual ~FileLock() = default;
};

enum class LockWait { No, Yes };

// Creates `path` when missing (and its folder) and takes its lock. Null when another holder has
// it and `wait` is No, or when the file cannot be opened (then `error` says why; empty when the
// lock was only taken by someone else).
std::unique_ptr<FileLock> LockFile(const std::filesystem::path& path, LockWait wait, std::string& error);

// The lock file of a data folder.
inline std::filesystem::path DataFolderLockPath(const std::filesystem::path& dataFolder) {
  return dataFolder / "Velquist.lock";
}

}  // namespace vq
