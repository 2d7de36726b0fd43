#include "matching/text_edit.h"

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

std::optional<Match> FirstMatch(TextView s, std::span<const TextView> words) {
  for (std::size_t k = 0; k < words.size(); ++k) {
    const std::size_t pos = s.find(words[k]);
    if (pos != TextView::npos) return Match{k, pos, words[k]};
  }
  return std::nullopt;
}

}  // namespace vq::edit
