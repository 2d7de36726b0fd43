/*
 * Holds an exclusive lock on the first byte of a file for as long as the returned object lives.
 * LockFile makes the folder and the file if needed, opens the file shared, then locks it; the
 * destructor unlocks and closes. A null result with an empty error means another holder has the
 * lock, while a text reports a failure.
 */
#include <windows.h>

#include "platform/file_lock.h"

namespace vq {
namespace {

class Win32FileLock final : public FileLock {
 public:
  explicit Win32FileLock(HANDLE file) : file_(file) {}
  ~Win32FileLock() override {
    OVERLAPPED at{};
    UnlockFileEx(file_, 0, 1, 0, &at);
    CloseHandle(file_);
  }

 private:
  HANDLE file_;
};

std::string LastError(const std::filesystem::path& path) {
  return path.string() + ": Windows error " + std::to_string(GetLastError());
}

}  // namespace

std::unique_ptr<FileLock> LockFile(const std::filesystem::path& path, LockWait wait, std::string& error) {
  error.clear();
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  // Sharing lets other holders open the file too, so contention shows at LockFileEx.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = LastError(path);
    return nullptr;
  }
  OVERLAPPED at{};
  const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait == LockWait::No ? LOCKFILE_FAIL_IMMEDIATELY : 0);
  if (!LockFileEx(file, flags, 0, 1, 0, &at)) {
    if (GetLastError() != ERROR_LOCK_VIOLATION && GetLastError() != ERROR_IO_PENDING) error = LastError(path);
    CloseHandle(file);
    return nullptr;
  }
  return std::make_unique<Win32FileLock>(file);
}

}  // namespace vq
