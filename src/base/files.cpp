/*
 * Holds the part of the file functions that is the same on each system, and leaves opening, moving
 * and process checks to files_system. Exceptions are caught here and become plain failure results.
 * A write goes through AtomicFileWriter to a temporary file whose name carries the writer's
 * process id. The clean-up later reads that id back from the name to tell a dead writer's
 * leftovers from a file still in use, so TemporaryPath and WriterOf must agree on the format.
 */
#include "base/files.h"

#include <atomic>
#include <string>
#include <system_error>

#include "base/files_system.h"

namespace vq {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTempMarker = ".tmp";

// The writer's process id in a temporary file name of `target`, or 0 when it is none.
unsigned long long WriterOf(const std::string& name, const std::string& target) {
  // For the target "data.json", "data.json.tmp1234-7" gives 1234, while "data.json.tmp-7" has no
  // digits after the marker and gives 0.
  const std::string prefix = target + std::string(kTempMarker);
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return 0;
  unsigned long long pid = 0;
  std::size_t i = prefix.size();
  for (; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
    // Tested before each multiplication, so the 64-bit number cannot overflow however many digits
    // follow.
    if (pid > 0xFFFFFFFFull) return 0;
    pid = pid * 10 + static_cast<unsigned>(name[i] - '0');
  }
  if (i == prefix.size()) return 0;
  // What follows the digits is the writer's own counter: "-7" (or ".7" from older writers).
  if (i < name.size() && name[i] != '-' && name[i] != '.') return 0;
  return pid;
}

}  // namespace

fs::path files_system::TemporaryPath(const fs::path& path, unsigned long pid) {
  // Keeps writers of the same file within one process apart, on different threads too; the process
  // id separates the processes.
  static std::atomic<unsigned> counter{0};
  fs::path temp = path;
  temp += std::string(kTempMarker) + std::to_string(pid) + "-" + std::to_string(counter++);
  return temp;
}

FileReader::~FileReader() { Close(); }

FileRead ReadWholeFile(const fs::path& path, std::size_t maxBytes) {
  try {
    return files_system::ReadNative(path, maxBytes, true);
  } catch (...) {  // out of memory
    return FileRead{ReadStatus::kReadError};
  }
}

std::string FileStamp(const fs::path& path) {
  try {
    // The largest possible cap, so a file too big to be read still has a stamp.
    return files_system::ReadNative(path, static_cast<std::size_t>(-1), false).stamp;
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
    // If the write fails, Commit is not reached and the writer's destructor removes the temporary
    // file.
    return writer.Write(bytes) && writer.Commit();
  } catch (...) {
    return false;
  }
}

bool MoveFileOver(const fs::path& from, const fs::path& path) {
  try {
    return files_system::MoveOver(from, path);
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
      // This process counts as running, so the files of its own other writers stay.
      if (writer == 0 || files_system::ProcessIsRunning(writer)) continue;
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
    // Asks whether the file is gone, because remove also returns false for a file that was never
    // there.
    return !fs::exists(path, ec);
  } catch (...) {
    return false;
  }
}

}  // namespace vq
