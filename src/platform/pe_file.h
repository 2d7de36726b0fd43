// Our own reader of Windows executable (PE) files: the executable type and the version resource.
// Pure, bounds-checked byte parsing with no OS header, so the Wine-prefix backend can use it and
// the Windows build can check it against the system's own answers for the same files. Every
// input is treated as hostile: truncated, oversized or lying structures give "none", never an
// out-of-bounds read or a hang.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vq::pe {

// Random access to a file's bytes, so that only the headers and the resource data are read.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t Size() const = 0;
  // Reads exactly `size` bytes at `offset` into `out`; false when they are not all there.
  virtual bool ReadAt(std::uint64_t offset, std::size_t size, std::string& out) const = 0;
  // The same bytes as a view, good until the next read from this source: a source that holds
  // them already hands out its own bytes, any other reads them into `scratch`. The headers are
  // read this way, a few bytes at a time, without a copy each.
  virtual bool ViewAt(std::uint64_t offset, std::size_t size, std::string& scratch, std::string_view& out) const {
    if (!ReadAt(offset, size, scratch)) return false;
    out = scratch;
    return true;
  }
};

class MemoryByteSource final : public ByteSource {
 public:
  explicit MemoryByteSource(std::string_view bytes) : bytes_(bytes) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  bool ReadAt(std::uint64_t offset, std::size_t size, std::string& out) const override;
  bool ViewAt(std::uint64_t offset, std::size_t size, std::string& scratch, std::string_view& out) const override;

 private:
  std::string_view bytes_;
};

enum class ImageKind {
  kNotExecutable,  // no "MZ" header, unknown machine, or unreadable headers
  kDos,            // an MZ file without a Windows header
  kWin16,          // an NE file
  kWin32,          // a 32-bit Windows application
  kWin64,          // a 64-bit Windows application
  kDll,            // a PE image marked as a DLL
};

ImageKind ReadImageKind(const ByteSource& file);

// The kind and the version resource from one reading of the headers.
struct ImageFacts {
  ImageKind kind = ImageKind::kNotExecutable;
  std::optional<std::string> versionResource;
};
ImageFacts ReadImage(const ByteSource& file);

// The version resource (type RT_VERSION, name 1) as stored: a VS_VERSIONINFO block. When it
// exists in several languages the neutral one is taken, then US English, then the first.
std::optional<std::string> ReadVersionResource(const ByteSource& file);

}  // namespace vq::pe
