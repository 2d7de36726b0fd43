// Little-endian reads over untrusted bytes: every read is checked against the end and fails
// instead of reading past it. The file-format readers (executables, version blocks, shortcuts,
// registry files) are built on these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/text.h"

namespace vq::bytes {

inline bool Fits(std::string_view data, std::uint64_t offset, std::uint64_t size) {
  return offset <= data.size() && size <= data.size() - offset;
}

inline bool U16At(std::string_view data, std::uint64_t offset, std::uint16_t& value) {
  if (!Fits(data, offset, 2)) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(data.data() + offset);
  value = static_cast<std::uint16_t>(p[0] | (p[1] << 8));
  return true;
}

inline bool U32At(std::string_view data, std::uint64_t offset, std::uint32_t& value) {
  if (!Fits(data, offset, 4)) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(data.data() + offset);
  value = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
          (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  return true;
}

// UTF-16LE code units from `offset` up to the first NUL, at most `maxUnits` of them and never
// past the end. *end, when given, receives the offset after the NUL (or after the last unit read).
Text Utf16UntilNul(std::string_view data, std::uint64_t offset, std::uint64_t maxUnits,
                   std::uint64_t* end = nullptr);

// The same appended to `out`; returns the end offset.
std::uint64_t AppendUtf16UntilNul(std::string_view data, std::uint64_t offset, std::uint64_t maxUnits, Text& out);
// Only how many units that text has, and its end offset in *end.
std::uint64_t Utf16UnitsUntilNul(std::string_view data, std::uint64_t offset, std::uint64_t maxUnits,
                                 std::uint64_t* end);

// 8-bit text from `offset` up to the first NUL, decoded as Windows-1252 (the ANSI code page of
// western systems), at most `maxBytes` of them.
Text AnsiUntilNul(std::string_view data, std::uint64_t offset, std::uint64_t maxBytes);
// The same appended to `out`.
void AppendAnsiUntilNul(std::string_view data, std::uint64_t offset, std::uint64_t maxBytes, Text& out);
// Only how many bytes that text has.
std::uint64_t AnsiBytesUntilNul(std::string_view data, std::uint64_t offset, std::uint64_t maxBytes);

// One Windows-1252 byte as UTF-16.
char16_t FromWindows1252(unsigned char c);

}  // namespace vq::bytes
