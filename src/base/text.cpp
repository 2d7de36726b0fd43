/*
 * Trims, compares, searches and parses UTF-16 texts one code unit at a time. Everything that
 * ignores case goes through one shared lower-case table, so comparison, search and lowering agree
 * with each other whatever the locale. The mapping is one unit to one unit, which keeps lengths
 * and positions the same after lowering.
 */
#include "base/text.h"

#include <array>
#include <climits>
#include <cstdint>
#include <cstring>

namespace vq {
namespace {

struct LowerPair {
  char16_t upper;
  char16_t lower;
};

constexpr LowerPair kLowerPairs[] = {
#include "lower_table.inc"
};

// A full 64K table is built once; lookups are then one load.
const std::array<char16_t, 65536>& LowerTable() {
  static const auto table = [] {
    std::array<char16_t, 65536> t{};
    // Starts as the identity, so units without a pair map to themselves.
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<char16_t>(i);
    for (const auto& p : kLowerPairs) t[p.upper] = p.lower;
    return t;
  }();
  return table;
}

}  // namespace

Text Trim(TextView s) { return Text(TrimmedView(s)); }

TextView TrimmedView(TextView s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsTrimSpace(s[b])) ++b;
  while (e > b && IsTrimSpace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

char16_t ToLowerChar(char16_t c) { return LowerTable()[c]; }

Text ToLower(TextView s) {
  const auto& t = LowerTable();
  Text out(s);
  for (auto& c : out) c = t[c];
  return out;
}

void ToLowerInto(TextView s, Text& out) {
  out.assign(s);
  ToLowerInPlace(out);
}

void ToLowerInPlace(Text& s) {
  const auto& t = LowerTable();
  for (auto& c : s) c = t[c];
}

bool EqualsNoCase(TextView a, TextView b) {
  if (a.size() != b.size()) return false;
  const auto& t = LowerTable();
  for (std::size_t i = 0; i < a.size(); ++i)
    if (t[a[i]] != t[b[i]]) return false;
  return true;
}

std::size_t SameStart(TextView a, TextView b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  std::size_t i = 0;
  // Compares 8 bytes at once; memcpy avoids unaligned access. A differing block leaves `i` at its
  // start for the loop below to find the unit: "abcdefgh" against "abcdefgX" stops at 4, then
  // steps to 7.
  for (; i + 4 <= n; i += 4) {
    std::uint64_t x, y;
    std::memcpy(&x, a.data() + i, sizeof x);
    std::memcpy(&y, b.data() + i, sizeof y);
    if (x != y) break;
  }
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

std::size_t FindNoCase(TextView haystack, TextView needle, std::size_t from) {
  if (from > haystack.size()) return npos;
  if (needle.empty()) return from;
  // Must precede the subtraction below, which would wrap around for a longer needle.
  if (needle.size() > haystack.size()) return npos;
  const auto& t = LowerTable();
  const char16_t first = t[needle[0]];
  const std::size_t last = haystack.size() - needle.size();
  for (std::size_t i = from; i <= last; ++i) {
    if (t[haystack[i]] != first) continue;
    std::size_t k = 1;
    while (k < needle.size() && t[haystack[i + k]] == t[needle[k]]) ++k;
    if (k == needle.size()) return i;
  }
  return npos;
}

int ParseDigitRun(TextView s, std::size_t pos, std::size_t* end) {
  long long value = 0;
  std::size_t i = pos;
  for (; i < s.size() && IsDigit(s[i]); ++i) {
    value = value * 10 + (s[i] - '0');
    // Clamped at each digit, so `value` cannot overflow however long the run is.
    if (value > INT_MAX) value = INT_MAX;
  }
  if (end) *end = i;
  return static_cast<int>(value);
}

int ParseLeadingInt(TextView s) {
  std::size_t i = 0;
  while (i < s.size() && IsTrimSpace(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  long long value = 0;
  for (; i < s.size() && IsDigit(s[i]); ++i) {
    value = value * 10 + (s[i] - '0');
    // Keeps one more than INT_MAX, because 2147483648 negated is the valid lowest int; a positive
    // value is cut to INT_MAX at the end.
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) return static_cast<int>(-value);
  return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

Text ToText(long long value) {
  const std::string s = std::to_string(value);
  return Text(s.begin(), s.end());
}

Text ReplaceAll(TextView s, TextView from, TextView to) {
  Text out;
  // An empty `from` would be found at every position without moving `pos` on.
  if (from.empty()) return Text(s);
  std::size_t pos = 0;
  // Searching resumes behind the hit in the source, so inserted text is never searched again.
  for (std::size_t hit; (hit = s.find(from, pos)) != TextView::npos; pos = hit + from.size()) {
    out.append(s.substr(pos, hit - pos));
    out.append(to);
  }
  out.append(s.substr(pos));
  return out;
}

}  // namespace vq
