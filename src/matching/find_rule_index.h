// Which of many words, in their list order, occurs first in a text: the rule lookup asks it of
// every installed program with a few thousand section names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "base/text.h"

namespace vq {

// The words are indexed by their first two characters, so a text is read once, each place in
// it trying only the words that start there, in list order.
class OccurrenceIndex {
 public:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  OccurrenceIndex() = default;
  explicit OccurrenceIndex(std::vector<Text> words);

  // The lowest list position of a word that occurs in `text` (an empty word occurs in every
  // text); kNone if none does.
  std::size_t FirstIn(TextView text) const;

 private:
  static constexpr std::size_t kAscii = 128;
  static std::uint32_t PairKey(char16_t a, char16_t b) { return (std::uint32_t{a} << 16) | b; }
  // The words that start with `a`, `b`, in list order; null when there are none.
  const std::vector<std::uint32_t>* Starting(char16_t a, char16_t b) const;

  std::vector<Text> words_;
  std::size_t firstEmpty_ = kNone;
  std::vector<std::uint32_t> single_;  // one-character ASCII words: the first position per character
  std::unordered_map<char16_t, std::uint32_t> singleOther_;
  std::vector<std::vector<std::uint32_t>> asciiPairs_;  // kAscii * kAscii lists
  std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> otherPairs_;
};

}  // namespace vq
