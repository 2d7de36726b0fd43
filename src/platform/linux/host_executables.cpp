/*
 * Opens files by their native path and hands their bytes to the PE and shortcut readers, which
 * give an executable's kind and version block or a shortcut's target. Executables are read
 * piecemeal: RegularFile holds the descriptor, and FileByteSource above it keeps one window of
 * bytes that the PE reader asks for by offset. Shortcuts are read whole through ReadRegularFile,
 * which alone reports why a file was refused; the other readers just return an empty result.
 * HostExecutables offers the same functions through the Executables interface and keeps no state
 * of its own.
 */
#include "platform/linux/host_executables.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/utf.h"
#include "platform/pe_file.h"
#include "platform/shell_link.h"
#include "platform/version_block.h"

namespace vq {
namespace {

namespace fs = std::filesystem;

// No shortcut is this large; a bigger file is not read.
constexpr std::uint64_t kMaxShortcutBytes = 1u << 20;
// Reads of an executable go through one window of this size: the headers, the resource
// directory and a small version block each cost one read.
constexpr std::size_t kWindowBytes = 16 * 1024;

// A regular file opened for reading; anything else (a FIFO, a device, a folder) is refused
// before a byte is read, and opening never blocks.
class RegularFile {
 public:
  explicit RegularFile(const NativeFile& file) {
    if (file.exact.empty()) return;
    // With an open folder only the name part is looked up: for "/a/b.exe" and nameAt 3 the call
    // opens "b.exe" inside that folder.
    fd_ = file.folder >= 0 ? ::openat(file.folder, file.exact.c_str() + file.nameAt, kFlags) : Open(file.exact);
    // Only a path that is not there is searched for; another failure, such as a missing
    // permission, is final.
    if (fd_ < 0 && (errno == ENOENT || errno == ENOTDIR) && file.finder) {
      const std::string found = file.finder->Find(file.windowsPath);
      if (!found.empty() && found != file.exact) fd_ = Open(found);
    }
    if (fd_ < 0) {
      error_ = std::strerror(errno);
      return;
    }
    struct stat st {};
    // The check is made on the open descriptor, so it holds for the very file that is read later,
    // whatever happens to the path meanwhile.
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
      error_ = "is not a regular file";
      Close();
      return;
    }
    size_ = static_cast<std::uint64_t>(st.st_size);
  }
  ~RegularFile() { Close(); }
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;

  bool ok() const { return fd_ >= 0; }
  std::uint64_t size() const { return size_; }
  const std::string& error() const { return error_; }

  // Exactly `size` bytes at `offset`; false when they are not all there.
  bool ReadAt(std::uint64_t offset, std::size_t size, char* out) const {
    std::size_t done = 0;
    while (done < size) {
      // pread leaves the file position alone, so reads may come in any order. It may return fewer
      // bytes than asked, hence the loop; zero means the file ended early.
      const ssize_t n = ::pread(fd_, out + done, size - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

 private:
  // O_NONBLOCK lets a FIFO without a writer open at once, O_NOCTTY keeps a terminal from becoming
  // the controlling one, and O_CLOEXEC closes the descriptor in programs this process executes.
  static constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  static int Open(const std::string& path) { return ::open(path.c_str(), kFlags); }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::string error_;
};

// A view from ViewAt points into the window or into `scratch`, so it holds only until the window
// is refilled or `scratch` changes. The const reads change the window, so one source must not be
// read from two threads at once.
class FileByteSource final : public pe::ByteSource {
 public:
  // `window` is the room of the reads, kept by the caller or by the source itself.
  explicit FileByteSource(const NativeFile& file) : file_(file), window_(ownWindow_) {}
  FileByteSource(const NativeFile& file, std::string& window) : file_(file), window_(window) { window_.clear(); }
  bool ok() const { return file_.ok() && file_.size() > 0; }
  std::uint64_t Size() const override { return file_.size(); }
  bool ReadAt(std::uint64_t offset, std::size_t size, std::string& out) const override {
    std::string_view view;
    if (!ViewAt(offset, size, out, view)) return false;
    if (view.data() != out.data()) out.assign(view);
    return true;
  }
  bool ViewAt(std::uint64_t offset, std::size_t size, std::string& scratch, std::string_view& out) const override {
    // The offset is compared first so that the subtraction cannot wrap; past this line offset +
    // size is at most the file's size.
    if (offset > file_.size() || size > file_.size() - offset) return false;
    // With bytes 0 to 16383 in the window, 1000 bytes at 16000 would end at 17000, so a new window
    // is read from 16000. A request above 16384 bytes goes to `scratch` and leaves the window as
    // it was.
    if (offset < windowStart_ || offset + size > windowStart_ + window_.size()) {
      if (size > kWindowBytes) {
        scratch.resize(size);
        if (!file_.ReadAt(offset, size, scratch.data())) return false;
        out = scratch;
        return true;
      }
      const std::uint64_t room = file_.size() - offset;
      window_.resize(static_cast<std::size_t>(room < kWindowBytes ? room : kWindowBytes));
      windowStart_ = offset;
      if (!file_.ReadAt(offset, window_.size(), window_.data())) {
        // After a failed read the window's bytes cannot be relied on; emptied, it answers no later
        // request from them.
        window_.clear();
        return false;
      }
    }
    out = std::string_view(window_).substr(static_cast<std::size_t>(offset - windowStart_), size);
    return true;
  }

 private:
  RegularFile file_;
  std::string ownWindow_;
  std::string& window_;
  mutable std::uint64_t windowStart_ = 0;
};

std::optional<std::uint32_t> BinaryTypeOf(pe::ImageKind kind) {
  switch (kind) {
    case pe::ImageKind::kWin32: return binary_type::k32Bit;
    case pe::ImageKind::kWin64: return binary_type::k64Bit;
    case pe::ImageKind::kDos: return binary_type::kDos;
    case pe::ImageKind::kWin16: return binary_type::kWow;
    default: return std::nullopt;
  }
}

class HostExecutablesImpl final : public Executables {
 public:
  // A NativeFile made from a path object has no finder, so these calls match the exact path only,
  // case included.
  std::optional<std::uint32_t> QueryBinaryType(TextView path) override { return ReadBinaryType(Native(path)); }
  std::unique_ptr<VersionResource> LoadVersionInfo(TextView path) override { return ReadVersionInfo(Native(path)); }
  Text GetShortcutsTargetPath(TextView path) override { return ReadShortcutFile(Native(path)); }
  ExecutableFacts Inspect(TextView path) override { return InspectExecutable(Native(path)); }

 private:
  static fs::path Native(TextView path) { return fs::path(Utf16ToUtf8(path)); }
};

}  // namespace

std::optional<std::uint32_t> ReadBinaryType(const NativeFile& file) {
  FileByteSource source(file);
  if (!source.ok()) return std::nullopt;
  return BinaryTypeOf(pe::ReadImageKind(source));
}

std::unique_ptr<VersionResource> ReadVersionInfo(const NativeFile& file) {
  FileByteSource source(file);
  if (!source.ok()) return nullptr;
  auto block = pe::ReadVersionResource(source);
  return block ? MakeVersionResource(std::move(*block)) : nullptr;
}

ExecutableFacts InspectExecutable(const NativeFile& file) {
  std::string window;
  return InspectExecutable(file, window);
}

ExecutableFacts InspectExecutable(const NativeFile& file, std::string& window) {
  ExecutableFacts facts;
  FileByteSource source(file, window);
  if (!source.ok()) return facts;
  pe::ImageFacts image = pe::ReadImage(source);
  facts.binaryType = BinaryTypeOf(image.kind);
  if (image.versionResource) facts.version = MakeVersionResource(std::move(*image.versionResource));
  return facts;
}

Text ReadShortcutFile(const NativeFile& file) {
  std::string bytes;
  return ReadShortcutFile(file, bytes);
}

Text ReadShortcutFile(const NativeFile& file, std::string& buffer) {
  std::string error;
  if (!ReadRegularFile(file, kMaxShortcutBytes, buffer, error)) return {};
  return ReadShortcutTarget(buffer);
}

bool ReadRegularFile(const NativeFile& path, std::uint64_t maxBytes, std::string& out, std::string& error) {
  RegularFile file(path);
  if (!file.ok()) {
    error = file.error();
    return false;
  }
  if (file.size() > maxBytes) {
    error = "is larger than " + std::to_string(maxBytes >> 20) + " MiB";
    return false;
  }
  out.resize(static_cast<std::size_t>(file.size()));
  // An empty file succeeds with an empty `out`. A file that shrank since it was opened fails here,
  // when `out` has already been resized.
  if (!file.ReadAt(0, out.size(), out.data())) {
    error = "could not be read";
    return false;
  }
  return true;
}

Executables& HostExecutables() {
  static HostExecutablesImpl executables;
  return executables;
}

}  // namespace vq
