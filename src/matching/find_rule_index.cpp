/*
 * Finds the lowest-numbered word of a fixed list that occurs in a text, reading the text once. The
 * constructor files each longer word's number under its first two characters and keeps empty and
 * one-character words apart. FirstIn walks the text, gets the numbers for each pair from Starting,
 * and keeps the lowest hit, which also cuts later searches short.
 */
#include "matching/find_rule_index.h"

#include <algorithm>

namespace vq {

OccurrenceIndex::OccurrenceIndex(std::vector<Text> words) : words_(std::move(words)) {
  constexpr auto kAbsent = static_cast<std::uint32_t>(-1);
  single_.assign(kAscii, kAbsent);
  for (std::size_t k = 0; k < words_.size(); ++k) {
    const Text& w = words_[k];
    const auto at = static_cast<std::uint32_t>(k);
    if (w.empty()) {
      firstEmpty_ = std::min(firstEmpty_, k);
    } else if (w.size() == 1) {
      // Only the lowest number matters for a one-character word; kAbsent is the largest 32-bit
      // value, so the min below replaces it.
      std::uint32_t& first = w[0] < kAscii ? single_[w[0]] : singleOther_.try_emplace(w[0], kAbsent).first->second;
      first = std::min(first, at);
    } else if (w[0] < kAscii && w[1] < kAscii) {
      if (asciiPairs_.empty()) asciiPairs_.resize(kAscii * kAscii);
      // Numbers are appended in rising order, and the early break in FirstIn depends on that.
      asciiPairs_[w[0] * kAscii + w[1]].push_back(at);
    } else {
      otherPairs_[PairKey(w[0], w[1])].push_back(at);
    }
  }
}

const std::vector<std::uint32_t>* OccurrenceIndex::Starting(char16_t a, char16_t b) const {
  if (a < kAscii && b < kAscii) {
    if (asciiPairs_.empty()) return nullptr;
    const auto& list = asciiPairs_[a * kAscii + b];
    return list.empty() ? nullptr : &list;
  }
  if (otherPairs_.empty()) return nullptr;
  const auto it = otherPairs_.find(PairKey(a, b));
  return it == otherPairs_.end() ? nullptr : &it->second;
}

std::size_t OccurrenceIndex::FirstIn(TextView text) const {
  std::size_t best = firstEmpty_;
  // Position 0 cannot be beaten, so the scan ends there.
  for (std::size_t i = 0; i < text.size() && best != 0; ++i) {
    const char16_t c = text[i];
    if (c < kAscii) {
      best = std::min<std::size_t>(best, single_[c] == static_cast<std::uint32_t>(-1) ? kNone : single_[c]);
    } else if (!singleOther_.empty()) {
      if (const auto it = singleOther_.find(c); it != singleOther_.end()) best = std::min<std::size_t>(best, it->second);
    }
    if (i + 1 == text.size()) break;
    const auto* starting = Starting(c, text[i + 1]);
    if (!starting) continue;
    for (const std::uint32_t k : *starting) {
      if (k >= best) break;  // in list order: nothing later can win
      if (text.substr(i).starts_with(words_[k])) {
        best = k;
        break;
      }
    }
  }
  return best;
}

}  // namespace vq
