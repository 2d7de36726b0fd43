// The POSIX side of files.h.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "base/files.h"
#include "base/files_system.h"

namespace vq {

namespace fs = std::filesystem;

namespace {

// The change time is included because a program can set the modification time back, but not this
// one: an edit that keeps the size and restores the date still gives a new stamp.
std::string StampOf(const struct stat& st) {
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
         std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + ":" +
         std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec);
}

// Owns one descriptor, with -1 for none, and closes it at the end of the scope unless Release has
// handed it on.
class ScopedFd {
 public:
  explicit ScopedFd(int fd) : fd_(fd) {}
  ~ScopedFd() { Close(); }
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;
  int get() const { return fd_; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Reset(int fd) {
    Close();
    fd_ = fd;
  }
  bool Close() {
    if (fd_ < 0) return true;
    const bool ok = ::close(fd_) == 0;
    // Cleared even when close fails: the number may already belong to another file, so it must not
    // be closed again.
    fd_ = -1;
    return ok;
  }

 private:
  int fd_;
};

// Opens a regular file of at most `maxBytes` for reading: kOk with `fd` open and `st` filled,
// else why not (with the system's error in `systemError` when it refused).
ReadStatus OpenRegular(const fs::path& path, std::size_t maxBytes, ScopedFd& fd, struct stat& st, int& systemError) {
  // O_NONBLOCK: opening a pipe must not wait for a writer.
  fd.Reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) {
    systemError = errno;
    // ENOTDIR means that a parent in the path is a file, so nothing can exist there either.
    return errno == ENOENT || errno == ENOTDIR ? ReadStatus::kMissing : ReadStatus::kReadError;
  }
  // Asks the open descriptor and not the path, so the checks hold for the very file that is read,
  // even if another is renamed over the path meanwhile.
  if (::fstat(fd.get(), &st) != 0) {
    systemError = errno;
    return ReadStatus::kReadError;
  }
  if (!S_ISREG(st.st_mode)) return ReadStatus::kNotAFile;
  return static_cast<unsigned long long>(st.st_size) > maxBytes ? ReadStatus::kTooLarge : ReadStatus::kOk;
}


// A write may take only part of the bytes, so it goes on with the rest. A result of 0 counts as
// failure, or the loop might never end.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// A rename lasts through a power cut only once the folder's entry is on the disk too. An empty
// path stands for the current folder.
void SyncFolder(const fs::path& folder) {
  ScopedFd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());  // some file systems cannot; the rename stands anyway
}


}  // namespace

namespace files_system {

unsigned long CurrentProcessId() { return static_cast<unsigned long>(::getpid()); }

bool ProcessIsRunning(unsigned long long pid) {
  if (pid == 0 || pid > 0x7FFFFFFFull) return false;
  // Signal 0 sends nothing and only tests for the process. EPERM means that it exists but belongs
  // to another user. The range check above keeps out 0 and numbers that would turn negative, which
  // kill takes as process groups.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

FileRead ReadNative(const fs::path& path, std::size_t maxBytes, bool wantBytes) {
  FileRead result;
  ScopedFd fd(-1);
  struct stat st{};
  result.status = OpenRegular(path, maxBytes, fd, st, result.systemError);
  if (!result.ok()) return result;
  // Taken before the bytes are read, so a change during the read makes a later stamp differ and
  // the file is read again.
  result.stamp = StampOf(st);
  if (!wantBytes) return result;
  // One byte more than the file has, so its end is seen without growing (and copying) the buffer.
  result.bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
  // For 100 bytes the buffer has 101: the first read brings 100, the second finds the end, and the
  // size is cut back to 100.
  std::size_t done = 0;
  for (;;) {
    if (done == result.bytes.size()) result.bytes.resize(done + 4096);  // the file grew since
    const ssize_t n = ::read(fd.get(), result.bytes.data() + done, result.bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, because the assignment below frees memory and may change errno.
      const int error = errno;
      result = FileRead{ReadStatus::kReadError};
      result.systemError = error;
      return result;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
    // The file may have grown since its size was checked, so the cap is tested again after each
    // read.
    if (done > maxBytes) return FileRead{ReadStatus::kTooLarge};
  }
  result.bytes.resize(done);
  return result;
}

// Both paths must be on one file system, or rename fails. Once it has succeeded the answer is
// true, whatever the folder's sync does.
bool MoveOver(const fs::path& from, const fs::path& path) {
  if (::rename(from.c_str(), path.c_str()) != 0) return false;
  SyncFolder(path.parent_path());
  return true;
}

}  // namespace files_system

FileReader::FileReader(const fs::path& path, std::size_t maxBytes) : cap_(maxBytes) {
  ScopedFd fd(-1);
  struct stat st{};
  int systemError = 0;
  status_ = OpenRegular(path, maxBytes, fd, st, systemError);
  if (!ok()) return;
  size_ = static_cast<std::size_t>(st.st_size);
  // The reader owns the descriptor from here; on the early return above, the local ScopedFd closes
  // it.
  handle_ = fd.Release();
}

void FileReader::Close() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  handle_ = -1;
}

// Reads straight into the end of `out`, then cuts off what was not filled: 10 bytes held and 300
// read of 4096 leave 310. `max` must be above 0, as a result of 0 means the end of the file.
std::optional<std::size_t> FileReader::Append(std::string& out, std::size_t max) {
  if (!ok()) return std::nullopt;
  try {
    const std::size_t start = out.size();
    out.resize(start + max);
    ssize_t n;
    do n = ::read(static_cast<int>(handle_), out.data() + start, max);
    while (n < 0 && errno == EINTR);
    out.resize(start + (n > 0 ? static_cast<std::size_t>(n) : 0));
    if (n < 0) {
      status_ = ReadStatus::kReadError;
      Close();
      return std::nullopt;
    }
    done_ += static_cast<std::size_t>(n);
    // The bytes just read stay in `out` here, so the caller has to discard them.
    if (done_ > cap_) {
      status_ = ReadStatus::kTooLarge;
      Close();
      return std::nullopt;
    }
    return static_cast<std::size_t>(n);
  } catch (...) {  // out of memory
    status_ = ReadStatus::kReadError;
    Close();
    return std::nullopt;
  }
}

AtomicFileWriter::AtomicFileWriter(const fs::path& path, FileRights rights) : path_(path) {
  try {
    std::error_code ec;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    temp_ = files_system::TemporaryPath(path, files_system::CurrentProcessId());
    // O_EXCL refuses a name that already exists, a symbolic link included, so no other file is
    // overwritten.
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
    int fd = ::open(temp_.c_str(), kFlags, 0600);
    // Our own name already there: a dead writer that had our process id left it.
    if (fd < 0 && errno == EEXIST && ::unlink(temp_.c_str()) == 0) fd = ::open(temp_.c_str(), kFlags, 0600);
    if (fd < 0) return;
    // From here on Discard has a file to close and remove; ok_ stays false until the rights are
    // set too.
    handle_ = fd;
    // The new file gets the old one's rights, or the usual ones for a new file.
    struct stat old{};
    mode_t mode = 0;
    if (rights == FileRights::kOwnerOnly) {
      mode = 0600;
    } else if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
      mode = old.st_mode & 07777;
    } else {
      const mode_t mask = ::umask(0);
      ::umask(mask);
      // With a umask of 022 this gives 0644.
      mode = 0666 & ~mask;
    }
    // Set explicitly, since the file was created with 0600 to keep others out until now.
    ok_ = ::fchmod(fd, mode) == 0;
  } catch (...) {
    Discard();
  }
}

bool AtomicFileWriter::Write(std::string_view bytes) {
  // A failure sticks: the later calls skip the system call, which also keeps a handle of -1 from
  // being used.
  ok_ = ok_ && WriteAll(static_cast<int>(handle_), bytes);
  flushed_ = false;
  return ok_;
}

bool AtomicFileWriter::Flush() {
  ok_ = ok_ && ::fsync(static_cast<int>(handle_)) == 0;
  flushed_ = ok_;
  return ok_;
}

bool AtomicFileWriter::Commit() {
  if (handle_ < 0) return false;
  const int fd = static_cast<int>(handle_);
  // Gives up the handle first, so the destructor's Discard leaves the committed file alone and a
  // second Commit returns false.
  handle_ = -1;
  // The bytes must reach the disk before the rename, or a crash could leave the new name on an
  // incomplete file.
  bool ok = ok_ && (flushed_ || ::fsync(fd) == 0);
  // close stands first so that it runs even after a failure.
  ok = ::close(fd) == 0 && ok;
  ok_ = false;
  ok = ok && ::rename(temp_.c_str(), path_.c_str()) == 0;
  if (!ok) {
    ::unlink(temp_.c_str());
    return false;
  }
  try {
    SyncFolder(path_.parent_path());
    RemoveStaleTemporaryFiles(path_);
  } catch (...) {  // no memory for the folder's name: the file is in place all the same
  }
  return true;
}

void AtomicFileWriter::Discard() {
  ok_ = false;
  if (handle_ < 0) return;
  ::close(static_cast<int>(handle_));
  handle_ = -1;
  ::unlink(temp_.c_str());
}

}  // namespace vq
