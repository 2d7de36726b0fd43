/*
 * Turns each version text into a key of six numbers and compares the two keys from left to right,
 * so the first difference decides. MakeKey cuts the trimmed text at its spaces; FillComponents
 * reads the part before the first space, FillTag the part from there to the next.
 */
#include "matching/compare_versions.h"

#include <algorithm>
#include <array>

namespace vq {
namespace {

constexpr int kRelease = 99, kRc = 3, kBeta = 2, kAlpha = 1;

using Key = std::array<int, 6>;

// "1.2.3" and its fields; every field counts by its leading digits, an empty one as 0.
void FillComponents(TextView number, Key& key) {
  if (number.find(u'.') == TextView::npos) {
    key[0] = ParseDigitRun(number, 0);
    return;
  }
  std::size_t start = 0;
  for (int k = 0; k < 4; ++k) {
    key[k] = ParseDigitRun(number, start);
    const std::size_t dot = number.find(u'.', start);
    if (dot == TextView::npos) break;
    start = dot + 1;
  }
}

// "RC2", "beta", "Final": any tag that is neither rc nor beta ranks as alpha.
void FillTag(TextView tag, Key& key) {
  const Text lower = ToLower(tag);
  key[4] = Contains(lower, u"rc") ? kRc : Contains(lower, u"beta") ? kBeta : kAlpha;
  std::size_t digit = 0;
  while (digit < lower.size() && !IsDigit(lower[digit])) ++digit;
  // The text before the first digit is removed wherever it occurs: "rc2" leaves "2", a tag without
  // digits leaves nothing.
  const Text rest = Trim(digit > 0 ? ReplaceAll(lower, TextView(lower).substr(0, digit), u"") : lower);
  key[5] = Contains(rest, u".") ? 0 : ParseDigitRun(rest, 0);
}

Key MakeKey(TextView text) {
  // The defaults stand for whatever is missing: "2.0" stays {2, 0, 0, 0, 99, 0}, "2.0 RC2" becomes
  // {2, 0, 0, 0, 3, 2}.
  Key key{0, 0, 0, 0, kRelease, 0};
  const Text t = Trim(text);
  const std::size_t space = t.find(u' ');
  if (space == npos) {
    FillComponents(t, key);
    return key;
  }
  FillComponents(TextView(t).substr(0, space), key);
  const std::size_t next = t.find(u' ', space + 1);
  FillTag(TextView(t).substr(space + 1, next == npos ? npos : next - space - 1), key);
  return key;
}

}  // namespace

int CompareVersions(TextView a, TextView b, int count) {
  // Only exactly -1 selects the whole key; the clamp keeps other counts inside the array.
  const int n = count == -1 ? 6 : std::clamp(count, 0, 6);
  const Key ka = MakeKey(a), kb = MakeKey(b);
  for (int k = 0; k < n; ++k)
    if (ka[k] != kb[k]) return ka[k] > kb[k] ? 1 : -1;
  return 0;
}

}  // namespace vq
