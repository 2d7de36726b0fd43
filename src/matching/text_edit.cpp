/*
 * Trims, replaces and searches text for the normalisation steps. Find and FirstMatch first ask a
 * pair filter, kept per thread by FilterFor and rebuilt when the text differs from the last one.
 * The filter can only rule a word out, so a real search still follows.
 */
#include "matching/text_edit.h"

#include <cstring>


namespace vq::edit {

void TrimInPlace(Text& s) {
  std::size_t e = s.size();
  while (e > 0 && IsTrimSpace(s[e - 1])) --e;
  s.resize(e);
  std::size_t b = 0;
  while (b < s.size() && IsTrimSpace(s[b])) ++b;
  if (b > 0) s.erase(0, b);
}

void ReplaceAllInPlace(Text& s, TextView from, TextView to) {
  // An empty `from` would be found at `pos` without moving it on, and the loop would not end.
  if (from.empty()) return;
  std::size_t hit = s.find(from);
  if (hit == npos) return;
  Text out;
  out.reserve(s.size());
  std::size_t pos = 0;
  for (; hit != npos; hit = s.find(from, pos)) {
    out.append(s, pos, hit - pos);
    out.append(to);
    pos = hit + from.size();
  }
  out.append(s, pos, npos);
  s.swap(out);
}

void DeleteAll(Text& s, TextView what) { ReplaceAllInPlace(s, what, TextView()); }

namespace {

// The steps look for many words in the same text before one of them changes it: the filter of
// the last text seen is kept.
const PairFilter& FilterFor(TextView s) {
  thread_local Text text;
  thread_local PairFilter filter;
  // Content is compared, not the address, because steps edit the same string in place.
  if (text.size() != s.size() || std::memcmp(text.data(), s.data(), s.size() * sizeof(char16_t)) != 0) {
    text.assign(s);
    filter = PairFilter(s);
  }
  return filter;
}

}  // namespace

std::size_t Find(TextView s, TextView word) {
  if (!FilterFor(s).MayOccur(word)) return npos;
  return s.find(word);
}

std::optional<Match> FirstMatch(TextView s, std::span<const TextView> words) {
  const PairFilter& filter = FilterFor(s);
  for (std::size_t k = 0; k < words.size(); ++k) {
    if (!filter.MayOccur(words[k])) continue;
    if (const std::size_t pos = s.find(words[k]); pos != TextView::npos) return Match{k, pos, words[k]};
  }
  return std::nullopt;
}

}  // namespace vq::edit
