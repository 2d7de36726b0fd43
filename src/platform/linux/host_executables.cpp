/*
 * Reads the binary type, version information and shortcut target of a file by parsing its bytes,
 * without asking an operating system service. The first two readers open a FileByteSource and pass
 * it to the pe parsers, while shortcuts are small enough to be loaded whole. HostExecutables
 * offers the same three functions behind the Executables interface, after turning UTF-16 paths
 * into UTF-8.
 */
#include "platform/linux/host_executables.h"

#include <fstream>
#include <system_error>

#include "base/files.h"
#include "base/utf.h"
#include "platform/pe_file.h"
#include "platform/shell_link.h"
#include "platform/version_block.h"

namespace vq {
namespace {

namespace fs = std::filesystem;

// No shortcut is this large; a bigger file is not read whole.
constexpr std::uintmax_t kMaxShortcutBytes = 1u << 20;

class FileByteSource final : public pe::ByteSource {
 public:
  // A path that is empty, not a regular file or not openable leaves the size at 0, which ok()
  // reports as failure. An empty file fails the same way.
  explicit FileByteSource(const fs::path& path) {
    std::error_code ec;
    if (path.empty() || !fs::is_regular_file(path, ec)) return;
    file_.open(path, std::ios::binary);
    size_ = file_ ? fs::file_size(path, ec) : 0;
    if (ec) size_ = 0;
  }
  bool ok() const { return static_cast<bool>(file_) && size_ > 0; }
  std::uint64_t Size() const override { return size_; }
  bool ReadAt(std::uint64_t offset, std::size_t size, std::string& out) const override {
    // Written as a subtraction because offset + size could wrap around. With 100 bytes in the
    // file, offset 90 and size 20, 20 > 10 fails.
    if (offset > size_ || size > size_ - offset) return false;
    out.resize(size);
    // An earlier read that came up short leaves the stream's error bits set, and further reads
    // would then fail.
    file_.clear();
    file_.seekg(static_cast<std::streamoff>(offset));
    file_.read(out.data(), static_cast<std::streamsize>(size));
    return file_.gcount() == static_cast<std::streamsize>(size);
  }

 private:
  // Mutable because the const ReadAt moves the read position; two threads must not share one
  // source.
  mutable std::ifstream file_;
  std::uint64_t size_ = 0;
};

class HostExecutablesImpl final : public Executables {
 public:
  std::optional<std::uint32_t> QueryBinaryType(TextView path) override { return ReadBinaryType(Native(path)); }
  std::unique_ptr<VersionResource> LoadVersionInfo(TextView path) override { return ReadVersionInfo(Native(path)); }
  Text GetShortcutsTargetPath(TextView path) override { return ReadShortcutFile(Native(path)); }

 private:
  static fs::path Native(TextView path) { return fs::path(Utf16ToUtf8(path)); }
};

}  // namespace

std::optional<std::uint32_t> ReadBinaryType(const fs::path& file) {
  FileByteSource source(file);
  if (!source.ok()) return std::nullopt;
  switch (pe::ReadImageKind(source)) {
    case pe::ImageKind::kWin32: return binary_type::k32Bit;
    case pe::ImageKind::kWin64: return binary_type::k64Bit;
    case pe::ImageKind::kDos: return binary_type::kDos;
    case pe::ImageKind::kWin16: return binary_type::kWow;
    default: return std::nullopt;
  }
}

std::unique_ptr<VersionResource> ReadVersionInfo(const fs::path& file) {
  FileByteSource source(file);
  if (!source.ok()) return nullptr;
  auto block = pe::ReadVersionResource(source);
  return block ? MakeVersionResource(std::move(*block)) : nullptr;
}

Text ReadShortcutFile(const fs::path& file) {
  std::error_code ec;
  if (file.empty() || !fs::is_regular_file(file, ec) || fs::file_size(file, ec) > kMaxShortcutBytes || ec) return {};
  const auto bytes = ReadFileBytes(file);
  return bytes ? ReadShortcutTarget(*bytes) : Text();
}

Executables& HostExecutables() {
  static HostExecutablesImpl executables;
  return executables;
}

}  // namespace vq
