#include "platform/byte_reader.h"

#include <bit>
#include <cstring>

namespace vq::bytes {

Text Utf16UntilNul(std::string_view data, std::uint64_t offset, std::uint64_t maxUnits, std::uint64_t* end) {
  Text text;
  const std::uint64_t after = AppendUtf16UntilNul(data, offset, maxUnits, text);
  if (end) *end = after;
  return text;
}

std::uint64_t Utf16UnitsUntilNul(std::string_view data, std::uint64_t offset, std::uint64_t maxUnits,
                                 std::uint64_t* end) {
  // The whole units that are there, up to the cap; the text runs to the first NUL among them.
  const std::uint64_t avail = offset <= data.size() ? (data.size() - offset) / 2 : 0;
  const std::uint64_t limit = avail < maxUnits ? avail : maxUnits;
  const auto* p = reinterpret_cast<const unsigned char*>(data.data()) + (offset <= data.size() ? offset : 0);
  std::uint64_t units = 0;
  while (units < limit && (p[2 * units] | p[2 * units + 1]) != 0) ++units;
  // Past the NUL when it was read, else past the last unit read.
  *end = offset + 2 * units + (units < limit ? 2 : 0);
  return units;
}

std::uint64_t AppendUtf16UntilNul(std::string_view data, std::uint64_t offset, std::uint64_t maxUnits, Text& out) {
  std::uint64_t end = 0;
  const std::uint64_t units = Utf16UnitsUntilNul(data, offset, maxUnits, &end);
  if (units == 0) return end;
  const auto* p = reinterpret_cast<const unsigned char*>(data.data()) + offset;  // the units are inside the data
  const std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(units));
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out.data() + at, p, 2 * units);  // the units as they lie: one copy, not one unit at a time
  } else {
    for (std::uint64_t i = 0; i < units; ++i) out[at + i] = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
  }
  return end;
}

char16_t FromWindows1252(unsigned char c) {
  // 0x80..0x9F differ from Latin-1; the five unassigned codes map to themselves.
  static constexpr char16_t kHigh[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  if (c >= 0x80 && c <= 0x9F) return kHigh[c - 0x80];
  return static_cast<char16_t>(c);
}

Text AnsiUntilNul(std::string_view data, std::uint64_t offset, std::uint64_t maxBytes) {
  Text text;
  AppendAnsiUntilNul(data, offset, maxBytes, text);
  return text;
}

namespace {

// The text's bytes: from `offset` to the first NUL, at most `maxBytes`, none past the end.
std::string_view AnsiBytes(std::string_view data, std::uint64_t offset, std::uint64_t maxBytes) {
  if (offset >= data.size()) return {};
  std::string_view bytes = data.substr(static_cast<std::size_t>(offset));
  if (bytes.size() > maxBytes) bytes = bytes.substr(0, static_cast<std::size_t>(maxBytes));
  return bytes.substr(0, bytes.find('\0'));
}

}  // namespace

std::uint64_t AnsiBytesUntilNul(std::string_view data, std::uint64_t offset, std::uint64_t maxBytes) {
  return AnsiBytes(data, offset, maxBytes).size();
}

void AppendAnsiUntilNul(std::string_view data, std::uint64_t offset, std::uint64_t maxBytes, Text& out) {
  const std::string_view bytes = AnsiBytes(data, offset, maxBytes);
  const std::size_t at = out.size();
  out.resize(at + bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) out[at + i] = FromWindows1252(static_cast<unsigned char>(bytes[i]));
}

}  // namespace vq::bytes
