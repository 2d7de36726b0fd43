#include "base/files.h"

#include <algorithm>
#include <atomic>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace vq {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTempMarker = ".tmp";

// "<name>.tmp<pid>-<n>": the writer's process id tells later writers whether it is still alive.
fs::path TemporaryPath(const fs::path& path, unsigned long pid) {
  static std::atomic<unsigned> counter{0};
  fs::path temp = path;
  temp += std::string(kTempMarker) + std::to_string(pid) + "-" + std::to_string(counter++);
  return temp;
}

// The writer's process id in a temporary file name of `target`, or 0 when it is none.
unsigned long long WriterOf(const std::string& name, const std::string& target) {
  const std::string prefix = target + std::string(kTempMarker);
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return 0;
  unsigned long long pid = 0;
  std::size_t i = prefix.size();
  for (; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
    if (pid > 0xFFFFFFFFull) return 0;
    pid = pid * 10 + static_cast<unsigned>(name[i] - '0');
  }
  if (i == prefix.size()) return 0;
  // What follows the digits is the writer's own counter: "-7" (or ".7" from older writers).
  if (i < name.size() && name[i] != '-' && name[i] != '.') return 0;
  return pid;
}

#ifdef _WIN32

unsigned long CurrentProcessId() { return GetCurrentProcessId(); }

bool ProcessIsRunning(unsigned long long pid) {
  if (pid > 0xFFFFFFFFull) return false;
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}

class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE h) : h_(h) {}
  ~ScopedHandle() { Close(); }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  HANDLE get() const { return h_; }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  void Reset(HANDLE h) {
    Close();
    h_ = h;
  }
  HANDLE Release() {
    const HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    return h;
  }
  bool Close() {
    if (!valid()) return true;
    const bool ok = CloseHandle(h_) != 0;
    h_ = INVALID_HANDLE_VALUE;
    return ok;
  }

 private:
  HANDLE h_;
};

std::string StampOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return std::to_string(info.dwVolumeSerialNumber) + ":" + std::to_string(info.nFileIndexHigh) + ":" +
         std::to_string(info.nFileIndexLow) + ":" + std::to_string(info.nFileSizeHigh) + ":" +
         std::to_string(info.nFileSizeLow) + ":" + std::to_string(info.ftLastWriteTime.dwHighDateTime) + ":" +
         std::to_string(info.ftLastWriteTime.dwLowDateTime);
}

ReadStatus StatusOfMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME ||
                 error == ERROR_DIRECTORY
             ? ReadStatus::kMissing
             : ReadStatus::kReadError;
}

// Opens a regular file of at most `maxBytes` for reading: kOk with `file` open and `info` and
// `size` filled, else why not.
ReadStatus OpenRegular(const fs::path& path, std::size_t maxBytes, DWORD flags, ScopedHandle& file,
                       BY_HANDLE_FILE_INFORMATION& info, unsigned long long& size) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return StatusOfMissing(GetLastError());
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return ReadStatus::kNotAFile;
  file.Reset(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | flags, nullptr));
  if (!file.valid()) return StatusOfMissing(GetLastError());
  if (GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.get(), &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return ReadStatus::kNotAFile;
  size = (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return size > maxBytes ? ReadStatus::kTooLarge : ReadStatus::kOk;
}

FileRead ReadNative(const fs::path& path, std::size_t maxBytes, bool wantBytes) {
  FileRead result;
  ScopedHandle file(INVALID_HANDLE_VALUE);
  BY_HANDLE_FILE_INFORMATION info{};
  unsigned long long size = 0;
  result.status = OpenRegular(path, maxBytes, 0, file, info, size);
  if (!result.ok()) return result;
  result.stamp = StampOf(info);
  if (!wantBytes) return result;
  // One byte more than the file has, so its end is seen without growing (and copying) the buffer.
  result.bytes.resize(static_cast<std::size_t>(size) + 1);
  std::size_t done = 0;
  for (;;) {
    if (done == result.bytes.size()) result.bytes.resize(done + 4096);  // the file grew since
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(result.bytes.size() - done, 1u << 30));
    if (!::ReadFile(file.get(), result.bytes.data() + done, want, &got, nullptr)) {
      result = FileRead{ReadStatus::kReadError};
      return result;
    }
    if (got == 0) break;
    done += got;
    if (done > maxBytes) {
      result = FileRead{ReadStatus::kTooLarge};
      return result;
    }
  }
  result.bytes.resize(done);
  return result;
}

}  // namespace

FileReader::FileReader(const fs::path& path, std::size_t maxBytes) : cap_(maxBytes) {
  try {
    ScopedHandle file(INVALID_HANDLE_VALUE);
    BY_HANDLE_FILE_INFORMATION info{};
    unsigned long long size = 0;
    status_ = OpenRegular(path, maxBytes, FILE_FLAG_SEQUENTIAL_SCAN, file, info, size);
    if (!ok()) return;
    size_ = static_cast<std::size_t>(size);
    handle_ = reinterpret_cast<std::intptr_t>(file.Release());
  } catch (...) {  // a path the system cannot take
    status_ = ReadStatus::kReadError;
    Close();
  }
}

void FileReader::Close() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = -1;
}

std::optional<std::size_t> FileReader::Append(std::string& out, std::size_t max) {
  if (!ok()) return std::nullopt;
  try {
    const std::size_t start = out.size();
    out.resize(start + std::min<std::size_t>(max, 1u << 30));
    DWORD got = 0;
    if (!::ReadFile(reinterpret_cast<HANDLE>(handle_), out.data() + start, static_cast<DWORD>(out.size() - start),
                    &got, nullptr)) {
      out.resize(start);
      status_ = ReadStatus::kReadError;
      Close();
      return std::nullopt;
    }
    out.resize(start + got);
    done_ += got;
    if (done_ > cap_) {
      status_ = ReadStatus::kTooLarge;
      Close();
      return std::nullopt;
    }
    return got;
  } catch (...) {  // out of memory
    status_ = ReadStatus::kReadError;
    Close();
    return std::nullopt;
  }
}

AtomicFileWriter::AtomicFileWriter(const fs::path& path, FileRights) : path_(path) {
  try {
    std::error_code ec;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    temp_ = TemporaryPath(path, CurrentProcessId());
    HANDLE file =
        CreateFileW(temp_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    handle_ = reinterpret_cast<std::intptr_t>(file);
    ok_ = true;
  } catch (...) {
    Discard();
  }
}

bool AtomicFileWriter::Write(std::string_view bytes) {
  while (ok_ && !bytes.empty()) {
    DWORD wrote = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    ok_ = WriteFile(reinterpret_cast<HANDLE>(handle_), bytes.data(), chunk, &wrote, nullptr) && wrote > 0;
    if (ok_) bytes.remove_prefix(wrote);
  }
  flushed_ = false;
  return ok_;
}

bool AtomicFileWriter::Flush() {
  ok_ = ok_ && FlushFileBuffers(reinterpret_cast<HANDLE>(handle_));
  flushed_ = ok_;
  return ok_;
}

bool AtomicFileWriter::Commit() {
  if (handle_ == -1) return false;
  const HANDLE file = reinterpret_cast<HANDLE>(handle_);
  handle_ = -1;
  bool ok = ok_ && (flushed_ || FlushFileBuffers(file));
  ok = CloseHandle(file) && ok;
  ok_ = false;
  try {
    ok = ok && MoveFileExW(temp_.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok) {
      DeleteFileW(temp_.c_str());
      return false;
    }
    RemoveStaleTemporaryFiles(path_);
  } catch (...) {
    return false;
  }
  return true;
}

void AtomicFileWriter::Discard() {
  ok_ = false;
  if (handle_ == -1) return;
  CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = -1;
  DeleteFileW(temp_.c_str());
}

namespace {

bool MoveOver(const fs::path& from, const fs::path& path) {
  return MoveFileExW(from.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

#else

unsigned long CurrentProcessId() { return static_cast<unsigned long>(::getpid()); }

bool ProcessIsRunning(unsigned long long pid) {
  if (pid == 0 || pid > 0x7FFFFFFFull) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

std::string StampOf(const struct stat& st) {
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
         std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + ":" +
         std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec);
}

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
    return errno == ENOENT || errno == ENOTDIR ? ReadStatus::kMissing : ReadStatus::kReadError;
  }
  if (::fstat(fd.get(), &st) != 0) {
    systemError = errno;
    return ReadStatus::kReadError;
  }
  if (!S_ISREG(st.st_mode)) return ReadStatus::kNotAFile;
  return static_cast<unsigned long long>(st.st_size) > maxBytes ? ReadStatus::kTooLarge : ReadStatus::kOk;
}

FileRead ReadNative(const fs::path& path, std::size_t maxBytes, bool wantBytes) {
  FileRead result;
  ScopedFd fd(-1);
  struct stat st{};
  result.status = OpenRegular(path, maxBytes, fd, st, result.systemError);
  if (!result.ok()) return result;
  result.stamp = StampOf(st);
  if (!wantBytes) return result;
  // One byte more than the file has, so its end is seen without growing (and copying) the buffer.
  result.bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t done = 0;
  for (;;) {
    if (done == result.bytes.size()) result.bytes.resize(done + 4096);  // the file grew since
    const ssize_t n = ::read(fd.get(), result.bytes.data() + done, result.bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      result = FileRead{ReadStatus::kReadError};
      result.systemError = error;
      return result;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
    if (done > maxBytes) return FileRead{ReadStatus::kTooLarge};
  }
  result.bytes.resize(done);
  return result;
}

}  // namespace

FileReader::FileReader(const fs::path& path, std::size_t maxBytes) : cap_(maxBytes) {
  ScopedFd fd(-1);
  struct stat st{};
  int systemError = 0;
  status_ = OpenRegular(path, maxBytes, fd, st, systemError);
  if (!ok()) return;
  size_ = static_cast<std::size_t>(st.st_size);
  handle_ = fd.Release();
}

void FileReader::Close() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  handle_ = -1;
}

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

namespace {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void SyncFolder(const fs::path& folder) {
  ScopedFd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());  // some file systems cannot; the rename stands anyway
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(const fs::path& path, FileRights rights) : path_(path) {
  try {
    std::error_code ec;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    temp_ = TemporaryPath(path, CurrentProcessId());
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
    int fd = ::open(temp_.c_str(), kFlags, 0600);
    // Our own name already there: a dead writer that had our process id left it.
    if (fd < 0 && errno == EEXIST && ::unlink(temp_.c_str()) == 0) fd = ::open(temp_.c_str(), kFlags, 0600);
    if (fd < 0) return;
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
      mode = 0666 & ~mask;
    }
    ok_ = ::fchmod(fd, mode) == 0;
  } catch (...) {
    Discard();
  }
}

bool AtomicFileWriter::Write(std::string_view bytes) {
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
  handle_ = -1;
  bool ok = ok_ && (flushed_ || ::fsync(fd) == 0);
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

namespace {

bool MoveOver(const fs::path& from, const fs::path& path) {
  if (::rename(from.c_str(), path.c_str()) != 0) return false;
  SyncFolder(path.parent_path());
  return true;
}

#endif

}  // namespace

FileReader::~FileReader() { Close(); }

FileRead ReadWholeFile(const fs::path& path, std::size_t maxBytes) {
  try {
    return ReadNative(path, maxBytes, true);
  } catch (...) {  // out of memory
    return FileRead{ReadStatus::kReadError};
  }
}

std::string FileStamp(const fs::path& path) {
  try {
    return ReadNative(path, static_cast<std::size_t>(-1), false).stamp;
  } catch (...) {
    return {};
  }
}

std::optional<std::string> ReadFileBytes(const fs::path& path, std::size_t maxBytes) {
  FileRead read = ReadWholeFile(path, maxBytes);
  if (!read.ok()) return std::nullopt;
  return std::move(read.bytes);
}

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

bool WriteFileAtomically(const fs::path& path, std::string_view bytes, FileRights rights) {
  try {
    AtomicFileWriter writer(path, rights);
    return writer.Write(bytes) && writer.Commit();
  } catch (...) {
    return false;
  }
}

bool MoveFileOver(const fs::path& from, const fs::path& path) {
  try {
    return MoveOver(from, path);
  } catch (...) {
    return false;
  }
}

void RemoveStaleTemporaryFiles(const fs::path& path) {
  try {
    const std::string target = path.filename().string();
    if (target.empty()) return;
    std::error_code ec;
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      const unsigned long long writer = WriterOf(name, target);
      if (writer == 0 || ProcessIsRunning(writer)) continue;
      std::error_code removeError;
      if (it->is_regular_file(removeError)) fs::remove(it->path(), removeError);
    }
  } catch (...) {
    // A name the narrow form cannot hold, or no memory: the leftovers wait for the next write.
  }
}

bool RemoveFile(const fs::path& path) {
  try {
    std::error_code ec;
    fs::remove(path, ec);
    return !fs::exists(path, ec);
  } catch (...) {
    return false;
  }
}

}  // namespace vq
