// The text type of the whole system and the few character rules every algorithm relies on.
// Texts are UTF-16 code units on both builds; nothing here depends on the platform.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vq {

using Text = std::u16string;
using TextView = std::u16string_view;

constexpr std::size_t npos = Text::npos;

// Reading past the end gives "no character", which is -1: it matches no literal and no class.
constexpr int kNoChar = -1;
inline int CharAt(TextView s, std::size_t i) { return i < s.size() ? static_cast<int>(s[i]) : kNoChar; }

constexpr bool IsDigit(int c) { return c >= '0' && c <= '9'; }
constexpr bool IsAsciiLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// U+0009..U+000D and U+0020; U+00A0 is not white space here.
constexpr bool IsTrimSpace(int c) { return (c >= 0x09 && c <= 0x0D) || c == 0x20; }

Text Trim(TextView s);
// The same as a view into `s`: nothing is copied.
TextView TrimmedView(TextView s);

// Simple Unicode lower-case mapping of one code unit; the same table on both builds.
char16_t ToLowerChar(char16_t c);
// The same, with ASCII (nearly every name and path) mapped in place of a table lookup.
inline char16_t ToLowerUnit(char16_t c) {
  if (c < 0x80) return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 0x20) : c;
  return ToLowerChar(c);
}
Text ToLower(TextView s);
// The same into `out`, whose room is reused: a lookup key made again and again costs no allocation.
void ToLowerInto(TextView s, Text& out);
void ToLowerInPlace(Text& s);

bool EqualsNoCase(TextView a, TextView b);

// The length of the start `a` and `b` share unit for unit; compared several units at a time,
// as texts that are compared often (keys, paths, names of one vendor) share long starts.
std::size_t SameStart(TextView a, TextView b);
// Ordinal order of the UTF-16 code units, as operator< gives it, from SameStart on.
inline bool OrdinalLess(TextView a, TextView b) {
  const std::size_t i = SameStart(a, b);
  return i < a.size() && i < b.size() ? a[i] < b[i] : a.size() < b.size();
}
// Position of the first occurrence of needle at or after `from`, comparing lower-cased; npos if none.
std::size_t FindNoCase(TextView haystack, TextView needle, std::size_t from = 0);
inline bool ContainsNoCase(TextView haystack, TextView needle) { return FindNoCase(haystack, needle) != npos; }
inline bool Contains(TextView haystack, TextView needle) { return haystack.find(needle) != TextView::npos; }

// Value of the run of digits starting at `pos` (0 when there is none), saturating at 2147483647.
// *end, when given, receives the position after the run.
int ParseDigitRun(TextView s, std::size_t pos, std::size_t* end = nullptr);

// Leading decimal number as the C library reads it: leading white space, an optional sign,
// then digits; 0 when there are none. Saturates at the 32-bit limits instead of overflowing.
int ParseLeadingInt(TextView s);

// Decimal text of a number.
Text ToText(long long value);

// Replaces every occurrence of `from` (non-empty) by `to`.
Text ReplaceAll(TextView s, TextView from, TextView to);

}  // namespace vq
