// Small in-place edits the normalisation steps are written in: "ends with", "first match of a
// list", "delete", "cut at", runs of a character class. Reading past the end gives no
// character (kNoChar), which matches no literal and no class.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "base/text.h"

namespace vq::edit {

inline bool EndsWith(TextView s, TextView suffix) { return s.ends_with(suffix); }
inline bool StartsWith(TextView s, TextView prefix) { return s.starts_with(prefix); }
// True when `word` stands at `pos` and nothing follows it.
inline bool EndsAt(TextView s, std::size_t pos, TextView word) { return pos + word.size() == s.size(); }
// True when the character right after `word` at `pos` is `c`.
inline bool FollowedBy(TextView s, std::size_t pos, TextView word, char16_t c) {
  return CharAt(s, pos + word.size()) == c;
}
// True when `word` at `pos` is followed by ")" and that ")" ends the text.
inline bool FollowedByClosingEnd(TextView s, std::size_t pos, TextView word) {
  return FollowedBy(s, pos, word, u')') && pos + word.size() + 1 == s.size();
}

inline void Delete(Text& s, std::size_t pos, std::size_t count) {
  if (pos < s.size()) s.erase(pos, count);
}
inline void CutAt(Text& s, std::size_t pos) {
  if (pos < s.size()) s.resize(pos);
}
// Deletes `suffix` when the text ends with it.
inline bool DeleteSuffix(Text& s, TextView suffix) {
  if (!EndsWith(s, suffix)) return false;
  s.resize(s.size() - suffix.size());
  return true;
}

void TrimInPlace(Text& s);

// Removes every occurrence of `what` (non-empty), left to right.
void DeleteAll(Text& s, TextView what);
// Replaces every occurrence of `from` (non-empty) by `to`, left to right.
void ReplaceAllInPlace(Text& s, TextView from, TextView to);

inline bool IsDigitOrDot(int c) { return IsDigit(c) || c == '.'; }
inline bool IsDigitOrSpace(int c) { return IsDigit(c) || c == ' '; }

// Length of the run of characters from `pos` that satisfy `pred`.
template <typename Pred>
std::size_t RunLength(TextView s, std::size_t pos, Pred pred) {
  std::size_t i = pos;
  while (i < s.size() && pred(s[i])) ++i;
  return i - pos;
}
inline std::size_t DigitRun(TextView s, std::size_t pos) { return RunLength(s, pos, [](int c) { return IsDigit(c); }); }
// True when every character from `pos` on is a digit or a space (also when there are none).
inline bool OnlyDigitsAndSpacesFrom(TextView s, std::size_t pos) {
  return pos >= s.size() || RunLength(s, pos, IsDigitOrSpace) == s.size() - pos;
}

// Which pairs of adjacent characters a text holds, hashed into 1024 bits. A word whose first
// two characters are not among them cannot occur, so most words of a long list are dismissed
// without a search.
class PairFilter {
 public:
  PairFilter() = default;
  explicit PairFilter(TextView s) {
    for (std::size_t i = 0; i + 1 < s.size(); ++i) Set(Hash(s[i], s[i + 1]));
  }
  bool MayOccur(TextView word) const { return word.size() < 2 || Test(Hash(word[0], word[1])); }

 private:
  static unsigned Hash(char16_t a, char16_t b) { return ((a * 0x9E3Bu) ^ b) & 1023u; }
  void Set(unsigned h) { bits_[h >> 6] |= std::uint64_t{1} << (h & 63); }
  bool Test(unsigned h) const { return (bits_[h >> 6] >> (h & 63)) & 1; }
  std::uint64_t bits_[16] = {};
};

// The first occurrence of `word` in `s`, as s.find(word); quicker when many words are looked
// for in the same text.
std::size_t Find(TextView s, TextView word);

struct Match {
  std::size_t index;  // which word of the list
  std::size_t pos;    // its first occurrence
  TextView word;
};

// The first word of `words`, in list order, that occurs anywhere in `s`, at its first
// occurrence. Later words are not tried even when the caller rejects this one.
std::optional<Match> FirstMatch(TextView s, std::span<const TextView> words);

inline std::optional<Match> FirstMatch(TextView s, std::initializer_list<TextView> words) {
  return FirstMatch(s, std::span<const TextView>(words.begin(), words.size()));
}

}  // namespace vq::edit
