// The forms in which names are compared with the catalogue's names.
#pragma once

#include "base/text.h"

namespace vq {

// The characters the containment test of matching removes.
constexpr bool IsRemovedForMatching(char16_t c) { return c == u' ' || c == u'-' || c == u'(' || c == u')'; }

// ToLowerChar, with ASCII (most of any name) decided here.
inline char16_t MatchLower(char16_t c) {
  if (c >= 0x80) return ToLowerChar(c);
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

// What Trim keeps, without a copy.
inline TextView TrimmedView(TextView s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsTrimSpace(s[b])) ++b;
  while (e > b && IsTrimSpace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// `text` lower-cased without spaces, "-", "(" and ")", into `out`, whose storage is reused.
inline void StrippedLowerInto(TextView text, Text& out) {
  out.resize(text.size());
  std::size_t n = 0;
  for (char16_t c : text) {
    const char16_t lower = MatchLower(c);
    if (!IsRemovedForMatching(lower)) out[n++] = lower;
  }
  out.resize(n);
}

// Trimmed and lower-cased.
inline Text MatchKey(TextView text) { return ToLower(TrimmedView(text)); }
// That without spaces, "-", "(" and ")".
inline Text StrippedMatchKey(TextView text) {
  Text out;
  StrippedLowerInto(TrimmedView(text), out);
  return out;
}

}  // namespace vq
