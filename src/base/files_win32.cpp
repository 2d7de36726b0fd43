// The Windows side of files.h.
#include <windows.h>

#include <algorithm>
#include <string>

#include "base/files.h"
#include "base/files_system.h"

namespace vq {

namespace fs = std::filesystem;

namespace {

// Owns one HANDLE and closes it at scope end, so an early return in ReadNative cannot leak the
// file. Copying is deleted because two owners would close the same handle twice.
class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE h) : h_(h) {}
  ~ScopedHandle() { Close(); }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  HANDLE get() const { return h_; }
  // Windows calls disagree on the failure value: CreateFileW returns INVALID_HANDLE_VALUE,
  // OpenProcess returns null. Both count as empty here.
  bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  void Reset(HANDLE h) {
    Close();
    h_ = h;
  }
  // Passes ownership to the caller: the holder is emptied, so its destructor leaves the handle
  // open.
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

// Volume and file index tell which file it is, size and write time which state it is in. The
// colons keep neighbouring numbers apart: 1 and 23 must not read like 12 and 3.
std::string StampOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return std::to_string(info.dwVolumeSerialNumber) + ":" + std::to_string(info.nFileIndexHigh) + ":" +
         std::to_string(info.nFileIndexLow) + ":" + std::to_string(info.nFileSizeHigh) + ":" +
         std::to_string(info.nFileSizeLow) + ":" + std::to_string(info.ftLastWriteTime.dwHighDateTime) + ":" +
         std::to_string(info.ftLastWriteTime.dwLowDateTime);
}

// A path that can name nothing counts as missing; other errors, such as denied access, become
// kReadError.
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
  // Folders are sorted out first, since CreateFileW with these flags would fail on one with an
  // access error and the status would be kReadError.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return StatusOfMissing(GetLastError());
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return ReadStatus::kNotAFile;
  // Full sharing lets others write, rename or delete the file meanwhile, so the size taken below
  // may go out of date and readers count again.
  file.Reset(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | flags, nullptr));
  if (!file.valid()) return StatusOfMissing(GetLastError());
  // Asked again of the open handle, because the path may name something else by now.
  if (GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.get(), &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return ReadStatus::kNotAFile;
  // Widened before the shift, as DWORD has only 32 bits: high 1 and low 5 give 4294967301.
  size = (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return size > maxBytes ? ReadStatus::kTooLarge : ReadStatus::kOk;
}

}  // namespace

namespace files_system {

unsigned long CurrentProcessId() { return GetCurrentProcessId(); }

bool ProcessIsRunning(unsigned long long pid) {
  // Process ids are 32-bit; without this check the cast would turn 4294967300 into process 4.
  if (pid > 0xFFFFFFFFull) return false;
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
  // A process handle is signalled once the process exits, so a zero wait that times out means it
  // still runs. Opening it proves less: an exited process stays openable while somebody holds a
  // handle to it.
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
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
    // A 5-byte file gets a 6-byte buffer: one read brings 5 bytes, the next asks for 1, gets 0 and
    // ends the loop. Only a grown file fills the buffer.
    if (done == result.bytes.size()) result.bytes.resize(done + 4096);  // the file grew since
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(result.bytes.size() - done, 1u << 30));
    if (!::ReadFile(file.get(), result.bytes.data() + done, want, &got, nullptr)) {
      // Replacing the whole result drops the partial bytes and the stamp.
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

bool MoveOver(const fs::path& from, const fs::path& path) {
  // Without MOVEFILE_COPY_ALLOWED, a move to another volume fails instead of becoming a copy that
  // could stop halfway.
  return MoveFileExW(from.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

}  // namespace files_system

FileReader::FileReader(const fs::path& path, std::size_t maxBytes) : cap_(maxBytes) {
  try {
    ScopedHandle file(INVALID_HANDLE_VALUE);
    BY_HANDLE_FILE_INFORMATION info{};
    unsigned long long size = 0;
    status_ = OpenRegular(path, maxBytes, FILE_FLAG_SEQUENTIAL_SCAN, file, info, size);
    if (!ok()) return;
    size_ = static_cast<std::size_t>(size);
    // From here Close() must free the handle; -1 in handle_ means none is open.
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

// Grows `out` by up to `max`, reads into the new room and cuts off what was not filled. With 10
// bytes in `out`, max 4096 and 100 read, the size goes 10, 4106, 110. A result of 0 is the end of
// the file.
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
    // Counts over all calls, which catches a file that grew after opening. The bytes just read
    // stay in `out`.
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

// The rights argument is not used on Windows. If anything fails here, ok_ stays false and Write,
// Flush and Commit return false.
AtomicFileWriter::AtomicFileWriter(const fs::path& path, FileRights) : path_(path) {
  try {
    std::error_code ec;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    temp_ = files_system::TemporaryPath(path, files_system::CurrentProcessId());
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
    // A write that succeeds with 0 bytes counts as failure, or the loop would never end.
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

// The order matters: flush, so the new name never stands for unwritten data; close, since the
// handle does not share deletion and would block the rename; then rename. Clearing handle_ first
// makes a second Commit return false.
bool AtomicFileWriter::Commit() {
  if (handle_ == -1) return false;
  const HANDLE file = reinterpret_cast<HANDLE>(handle_);
  handle_ = -1;
  bool ok = ok_ && (flushed_ || FlushFileBuffers(file));
  // CloseHandle stands first so that it runs even when `ok` is already false.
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

// Does nothing to the file once Commit has taken the handle. The close must come before the
// delete, which an open handle would block.
void AtomicFileWriter::Discard() {
  ok_ = false;
  if (handle_ == -1) return;
  CloseHandle(reinterpret_cast<HANDLE>(handle_));
  handle_ = -1;
  DeleteFileW(temp_.c_str());
}

}  // namespace vq
