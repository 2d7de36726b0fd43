#include "platform/byte_reader.h"

#include <algorithm>

namespace vq::bytes {

Text Utf16UntilNul(std::string_view data, std::uint64_t offset, std::uint64_t maxUnits, std::uint64_t* end) {
  Text text;
  // Sized once: the units run to a NUL, the cap or the end of the data.
  std::uint64_t units = 0;
  for (std::uint16_t u = 1; units < maxUnits && U16At(data, offset + 2 * units, u) && u != 0;) ++units;
  text.reserve(static_cast<std::size_t>(units));
  std::uint64_t pos = offset;
  std::uint16_t unit = 0;
  while (text.size() < maxUnits && U16At(data, pos, unit)) {
    pos += 2;
    if (unit == 0) break;
    text.push_back(static_cast<char16_t>(unit));
  }
  if (end) *end = pos;
  return text;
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
  if (offset < data.size()) {
    const std::size_t room = static_cast<std::size_t>(std::min<std::uint64_t>(data.size() - offset, maxBytes));
    const std::size_t nul = data.substr(static_cast<std::size_t>(offset), room).find('\0');
    text.reserve(nul == std::string_view::npos ? room : nul);
  }
  for (std::uint64_t pos = offset; pos < data.size() && text.size() < maxBytes; ++pos) {
    const auto c = static_cast<unsigned char>(data[pos]);
    if (c == 0) break;
    text.push_back(FromWindows1252(c));
  }
  return text;
}

}  // namespace vq::bytes
