// Whole-file reads and the one way the system writes a file: atomically.
//
// Nothing here throws: every failure is a result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vq {

// Size caps of the files the system reads, by kind. A file above its cap is refused whole.
inline constexpr std::size_t kDefaultReadLimit = 256u << 20;
inline constexpr std::size_t kSettingStoreReadLimit = 64u << 20;
inline constexpr std::size_t kDataFileReadLimit = 64u << 20;  // result files, catalogue, inventory
inline constexpr std::size_t kRuleFileReadLimit = 16u << 20;  // the download and the file on disk
// The rename table may hold 10 000 entries; one with ordinary names is about 200 bytes, twice
// that in UTF-16, so 4 MiB holds a full table with room to spare.
inline constexpr std::size_t kRenameTableReadLimit = 4u << 20;

enum class ReadStatus {
  kOk,
  kMissing,    // nothing at the path
  kNotAFile,   // a folder, a device, a pipe...
  kTooLarge,   // above the cap
  kReadError,  // there, but it could not be opened or read (rights, no descriptors, I/O)
};

struct FileRead {
  ReadStatus status = ReadStatus::kMissing;
  std::string bytes;  // the whole file when kOk
  // The identity of what was read, for callers that keep its parse: equal stamps mean the
  // same file, unchanged (device, inode or file index, size, modification time).
  std::string stamp;
  int systemError = 0;  // errno or GetLastError() of a kReadError
  bool ok() const { return status == ReadStatus::kOk; }
};

// Reads a regular file whole, up to `maxBytes`.
FileRead ReadWholeFile(const std::filesystem::path& path, std::size_t maxBytes = kDefaultReadLimit);
// The stamp ReadWholeFile would give, without reading; empty when there is no regular file.
std::string FileStamp(const std::filesystem::path& path);

// The bytes of a regular file within the cap, or nothing for any failure.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path, std::size_t maxBytes = kDefaultReadLimit);

// A regular file read piece by piece, for a reader that need not hold it whole. It opens the
// file as ReadWholeFile does, with the same statuses and cap; a file that grows past the cap
// while it is read fails then.
class FileReader {
 public:
  FileReader(const std::filesystem::path& path, std::size_t maxBytes = kDefaultReadLimit);
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  ReadStatus status() const { return status_; }
  bool ok() const { return status_ == ReadStatus::kOk; }
  std::size_t size() const { return size_; }  // when it was opened
  // Appends up to `max` bytes to `out`: how many, 0 at the end of the file; nothing after a
  // read error or beyond the cap (status() then tells which).
  std::optional<std::size_t> Append(std::string& out, std::size_t max);

 private:
  void Close();
  std::intptr_t handle_ = -1;  // a descriptor, or a HANDLE
  ReadStatus status_ = ReadStatus::kMissing;
  std::size_t size_ = 0, done_ = 0, cap_ = 0;
};

enum class FileRights {
  kUsual,      // the previous file's, or the usual rights of a new file
  kOwnerOnly,  // readable and writable by its owner alone (no effect on Windows)
};

// Writes a temporary file beside `path`, flushes it to the disk (fsync, then the folder's
// entry; on Windows FlushFileBuffers and a write-through move) and renames it over `path`.
// Creates missing parent folders. On any failure the previous file is left as it was and the
// temporary file is removed. Temporary files that writers which have since died left beside
// `path` are removed after a successful write.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         FileRights rights = FileRights::kUsual);

// WriteFileAtomically for bytes that come piece by piece: they go to a temporary file beside
// `path` as they come, and Commit flushes it to the disk and renames it over `path`. A writer
// that is not committed, or fails, leaves `path` as it was and removes its temporary file.
// Others may read the temporary file meanwhile.
class AtomicFileWriter {
 public:
  explicit AtomicFileWriter(const std::filesystem::path& path, FileRights rights = FileRights::kUsual);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // False once anything has failed; what follows is not written then.
  bool Write(std::string_view bytes);
  // Flushes what was written to the disk, so that Commit need not; another thread may read
  // the temporary file meanwhile. False once anything has failed.
  bool Flush();
  // True when the whole file took the place of `path`. Only once.
  bool Commit();
  const std::filesystem::path& temporary() const { return temp_; }

 private:
  void Discard();
  std::filesystem::path path_, temp_;
  std::intptr_t handle_ = -1;  // a descriptor, or a HANDLE
  bool ok_ = false, flushed_ = false;
};

// Moves a finished, flushed file (one WriteFileAtomically wrote) over `path` the way that writer
// ends: a write-through move, then the folder's entry flushed. False when it could not be
// moved; `path` is then as it was.
bool MoveFileOver(const std::filesystem::path& from, const std::filesystem::path& path);

// Removes the temporary files of `path` whose writer process is no longer running.
void RemoveStaleTemporaryFiles(const std::filesystem::path& path);

// Removes the file if it exists; true when no file is left.
bool RemoveFile(const std::filesystem::path& path);

}  // namespace vq
