#include "platform/pe_file.h"

#include <array>

#include "platform/byte_reader.h"

namespace vq::pe {

bool MemoryByteSource::ReadAt(std::uint64_t offset, std::size_t size, std::string& out) const {
  if (!bytes::Fits(bytes_, offset, size)) return false;
  out.assign(bytes_.substr(static_cast<std::size_t>(offset), size));
  return true;
}

bool MemoryByteSource::ViewAt(std::uint64_t offset, std::size_t size, std::string&, std::string_view& out) const {
  if (!bytes::Fits(bytes_, offset, size)) return false;
  out = bytes_.substr(static_cast<std::size_t>(offset), size);
  return true;
}

namespace {

constexpr std::uint16_t kMachineI386 = 0x014C;
constexpr std::uint16_t kMachineArmNt = 0x01C4;
constexpr std::uint16_t kMachineIa64 = 0x0200;
constexpr std::uint16_t kMachineAmd64 = 0x8664;
constexpr std::uint16_t kMachineArm64 = 0xAA64;
constexpr std::uint16_t kFileDll = 0x2000;
constexpr std::uint16_t kMagicPe32 = 0x10B;
constexpr std::uint16_t kMagicPe32Plus = 0x20B;
constexpr std::uint32_t kResourceDirectory = 2;
constexpr std::uint32_t kRtVersion = 16;
constexpr std::uint32_t kVersionInfoName = 1;
// A version block's length field has 16 bits; the limit leaves room for writers that pad.
constexpr std::uint32_t kMaxVersionResource = 1u << 20;
// More sections than the format allows are a lie; no need to read them.
constexpr std::uint16_t kMaxSections = 96;

struct Section {
  std::uint32_t virtualAddress;
  std::uint32_t virtualSize;
  std::uint32_t rawSize;
  std::uint32_t rawOffset;
};

struct Headers {
  std::uint16_t machine = 0;
  std::uint16_t characteristics = 0;
  std::uint16_t magic = 0;
  std::uint32_t resourceRva = 0;
  std::uint32_t resourceSize = 0;
  std::uint16_t sectionCount = 0;
  // Only the first sectionCount are set, and read: a file has a few, and zeroing room for the
  // most a file may claim would cost more than reading them.
  std::array<Section, kMaxSections> sections;
  const Section* begin() const { return sections.data(); }
  const Section* end() const { return sections.data() + sectionCount; }
};

// One file's reads as views: each is good until the next one.
class Reader {
 public:
  explicit Reader(const ByteSource& file) : file_(file) {}
  bool Read(std::uint64_t offset, std::size_t size, std::string_view& out) {
    return file_.ViewAt(offset, size, scratch_, out);
  }
  bool ReadU32(std::uint64_t offset, std::uint32_t& value) {
    std::string_view b;
    return Read(offset, 4, b) && bytes::U32At(b, 0, value);
  }
  // An owned copy, for what outlives the reading.
  bool Copy(std::uint64_t offset, std::size_t size, std::string& out) { return file_.ReadAt(offset, size, out); }

 private:
  const ByteSource& file_;
  std::string scratch_;
};

// Offset of the "PE\0\0" signature, or 0 with *kind set when the file is something else.
std::uint64_t FindNtHeader(Reader& file, ImageKind* kind) {
  std::string_view mz;
  if (!file.Read(0, 2, mz) || mz != "MZ") {
    *kind = ImageKind::kNotExecutable;
    return 0;
  }
  *kind = ImageKind::kDos;
  std::uint32_t lfanew = 0;
  if (!file.ReadU32(0x3C, lfanew) || lfanew < 0x40) return 0;
  std::string_view sig;
  if (!file.Read(lfanew, 4, sig)) return 0;
  if (sig == std::string_view("PE\0\0", 4)) return lfanew;
  if (sig.compare(0, 2, "NE") == 0) *kind = ImageKind::kWin16;
  return 0;
}

bool ReadHeaders(Reader& file, Headers& h, ImageKind* kind) {
  const std::uint64_t nt = FindNtHeader(file, kind);
  if (nt == 0) return false;
  std::string_view coff;
  if (!file.Read(nt + 4, 20, coff)) {
    *kind = ImageKind::kNotExecutable;
    return false;
  }
  std::uint16_t sectionCount = 0, optionalSize = 0;
  bytes::U16At(coff, 0, h.machine);
  bytes::U16At(coff, 2, sectionCount);
  bytes::U16At(coff, 16, optionalSize);
  bytes::U16At(coff, 18, h.characteristics);
  const std::uint64_t optional = nt + 24;
  std::string_view opt;
  if (optionalSize < 2 || !file.Read(optional, optionalSize, opt) || !bytes::U16At(opt, 0, h.magic)) {
    *kind = ImageKind::kNotExecutable;
    return false;
  }
  // Data directories follow the fixed part of the optional header, whose size depends on the form.
  const std::uint32_t countAt = h.magic == kMagicPe32Plus ? 108 : 92;
  std::uint32_t dirCount = 0;
  if (bytes::U32At(opt, countAt, dirCount) && dirCount > kResourceDirectory) {
    bytes::U32At(opt, countAt + 4 + 8 * kResourceDirectory, h.resourceRva);
    bytes::U32At(opt, countAt + 8 + 8 * kResourceDirectory, h.resourceSize);
  }
  std::string_view table;
  if (sectionCount > kMaxSections) sectionCount = kMaxSections;
  if (!file.Read(optional + optionalSize, static_cast<std::size_t>(sectionCount) * 40, table)) return true;
  for (std::uint16_t i = 0; i < sectionCount; ++i) {
    Section& s = h.sections[i] = Section{};
    bytes::U32At(table, i * 40 + 8, s.virtualSize);
    bytes::U32At(table, i * 40 + 12, s.virtualAddress);
    bytes::U32At(table, i * 40 + 16, s.rawSize);
    bytes::U32At(table, i * 40 + 20, s.rawOffset);
  }
  h.sectionCount = sectionCount;
  return true;
}

ImageKind KindOf(const Headers& h) {
  if (h.characteristics & kFileDll) return ImageKind::kDll;
  switch (h.machine) {
    case kMachineI386:
    case kMachineArmNt:
      return h.magic == kMagicPe32 ? ImageKind::kWin32 : ImageKind::kNotExecutable;
    case kMachineAmd64:
    case kMachineArm64:
    case kMachineIa64:
      return h.magic == kMagicPe32Plus ? ImageKind::kWin64 : ImageKind::kNotExecutable;
    default:
      return ImageKind::kNotExecutable;
  }
}

// File offset of `size` bytes at `rva`, when they lie inside one section's raw data.
std::optional<std::uint64_t> RvaToOffset(const Headers& h, std::uint32_t rva, std::uint32_t size) {
  for (const Section& s : h) {
    const std::uint64_t span = s.virtualSize > s.rawSize ? s.virtualSize : s.rawSize;
    if (rva < s.virtualAddress || rva - s.virtualAddress >= span) continue;
    const std::uint64_t delta = rva - s.virtualAddress;
    if (delta + size > s.rawSize) return std::nullopt;
    return static_cast<std::uint64_t>(s.rawOffset) + delta;
  }
  return std::nullopt;
}

// File offset of `rva` and, in *room, how many bytes of its section's raw data follow it.
std::optional<std::uint64_t> SectionSpan(const Headers& h, std::uint32_t rva, std::uint32_t* room) {
  for (const Section& s : h) {
    if (rva < s.virtualAddress || rva - s.virtualAddress >= s.rawSize) continue;
    *room = s.rawSize - (rva - s.virtualAddress);
    return static_cast<std::uint64_t>(s.rawOffset) + (rva - s.virtualAddress);
  }
  return std::nullopt;
}

struct DirEntry {
  std::uint32_t id = 0;  // high bit set: a name, which we never look for
  std::uint32_t offset = 0;
};

// The entries of a resource directory, as they lie in the file (8 bytes each).
struct Directory {
  std::string_view raw;
  std::size_t size() const { return raw.size() / 8; }
  bool empty() const { return raw.empty(); }
  DirEntry operator[](std::size_t i) const {
    DirEntry e;
    bytes::U32At(raw, i * 8, e.id);
    bytes::U32At(raw, i * 8 + 4, e.offset);
    return e;
  }
};

// The resource directory at `offset` (relative to the resource section); good until the next read.
Directory ReadDirectory(Reader& file, std::uint64_t base, std::uint32_t offset, std::uint32_t limit) {
  std::string_view head;
  if (offset > limit || limit - offset < 16 || !file.Read(base + offset, 16, head)) return {};
  std::uint16_t named = 0, ids = 0;
  bytes::U16At(head, 12, named);
  bytes::U16At(head, 14, ids);
  std::uint64_t count = static_cast<std::uint64_t>(named) + ids;
  const std::uint64_t room = (limit - offset - 16) / 8;
  if (count > room) count = room;
  Directory entries;
  if (!file.Read(base + offset + 16, static_cast<std::size_t>(count * 8), entries.raw)) return {};
  return entries;
}

std::optional<DirEntry> FindId(const Directory& entries, std::uint32_t id) {
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (const DirEntry e = entries[i]; e.id == id) return e;
  return std::nullopt;
}

bool IsSubdirectory(const DirEntry& e) { return (e.offset & 0x80000000u) != 0; }
std::uint32_t Target(const DirEntry& e) { return e.offset & 0x7FFFFFFFu; }

}  // namespace

ImageKind ReadImageKind(const ByteSource& source) {
  Reader file(source);
  Headers h;
  ImageKind kind = ImageKind::kNotExecutable;
  if (!ReadHeaders(file, h, &kind)) return kind;
  return KindOf(h);
}

namespace {

std::optional<std::string> VersionResourceOf(Reader& file, const Headers& h) {
  if (h.resourceRva == 0) return std::nullopt;
  // The directory offsets are relative to the start of the resource data; all of it must be
  // inside one section. Lying sizes are cut to what that section holds.
  std::uint32_t limit = 0;
  const auto base = SectionSpan(h, h.resourceRva, &limit);
  if (!base) return std::nullopt;
  if (h.resourceSize < limit) limit = h.resourceSize;

  // Three fixed levels: type, name, language. A subdirectory flag where data is expected (or
  // the reverse) ends the search, so cyclic offsets cannot loop.
  const auto type = FindId(ReadDirectory(file, *base, 0, limit), kRtVersion);
  if (!type || !IsSubdirectory(*type)) return std::nullopt;
  const auto name = FindId(ReadDirectory(file, *base, Target(*type), limit), kVersionInfoName);
  if (!name || !IsSubdirectory(*name)) return std::nullopt;
  const Directory languages = ReadDirectory(file, *base, Target(*name), limit);
  auto language = FindId(languages, 0);
  if (!language) language = FindId(languages, 0x0409);
  if (!language && !languages.empty()) language = languages[0];
  if (!language || IsSubdirectory(*language)) return std::nullopt;

  std::string_view entry;
  if (Target(*language) > limit || limit - Target(*language) < 16 ||
      !file.Read(*base + Target(*language), 16, entry))
    return std::nullopt;
  std::uint32_t dataRva = 0, dataSize = 0;
  bytes::U32At(entry, 0, dataRva);
  bytes::U32At(entry, 4, dataSize);
  if (dataSize == 0 || dataSize > kMaxVersionResource) return std::nullopt;
  const auto at = RvaToOffset(h, dataRva, dataSize);
  std::string data;
  if (!at || !file.Copy(*at, dataSize, data)) return std::nullopt;
  return data;
}

}  // namespace

std::optional<std::string> ReadVersionResource(const ByteSource& source) {
  Reader file(source);
  Headers h;
  ImageKind kind = ImageKind::kNotExecutable;
  if (!ReadHeaders(file, h, &kind)) return std::nullopt;
  return VersionResourceOf(file, h);
}

ImageFacts ReadImage(const ByteSource& source) {
  Reader file(source);
  Headers h;
  ImageFacts facts;
  if (!ReadHeaders(file, h, &facts.kind)) return facts;
  facts.kind = KindOf(h);
  facts.versionResource = VersionResourceOf(file, h);
  return facts;
}

}  // namespace vq::pe
