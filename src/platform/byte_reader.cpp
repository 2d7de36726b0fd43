#include "platform/byte_reader.h"


namespace vq::bytes {

Text Utf16UntilNul(std::string_view data, std::uint64_t offset, std::uint64_t maxUnits, std::uint64_t* end) {
  Text text;
  const std::uint64_t after = AppendUtf16UntilNul(data, offset, maxUnits, text);
  if (end) *end = after;
  return text;
}

std::uint64_t AppendUtf16UntilNul(std::string_view data, std::uint64_t offset, std::uint64_t maxUnits, Text& out) {
  // The whole units that are there, up to the cap; the text runs to the first NUL among them.
  const std::uint64_t avail = offset <= data.size() ? (data.size() - offset) / 2 : 0;
  const std::uint64_t limit = avail < maxUnits ? avail : maxUnits;
  const auto* p = reinterpret_cast<const unsigned char*>(data.data()) + (offset <= data.size() ? offset : 0);
  std::uint64_t units = 0;
  while (units < limit && (p[2 * units] | p[2 * units + 1]) != 0) ++units;
  const std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(units));
  for (std::uint64_t i = 0; i < units; ++i) out[at + i] = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
  // Past the NUL when it was read, else past the last unit read.
  return offset + 2 * units + (units < limit ? 2 : 0);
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

void AppendAnsiUntilNul(std::string_view data, std::uint64_t offset, std::uint64_t maxBytes, Text& out) {
  if (offset >= data.size()) return;
  std::string_view bytes = data.substr(static_cast<std::size_t>(offset));
  if (bytes.size() > maxBytes) bytes = bytes.substr(0, static_cast<std::size_t>(maxBytes));
  bytes = bytes.substr(0, bytes.find('\0'));
  const std::size_t at = out.size();
  out.resize(at + bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) out[at + i] = FromWindows1252(static_cast<unsigned char>(bytes[i]));
}

}  // namespace vq::bytes
