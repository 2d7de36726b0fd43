// The fixed word lists of name normalisation. Their order and content decide which word a
// "first match" step examines, so they are kept exactly as the rule authors know them,
// including the duplicate and the wrongly decoded entries.
#pragma once

#include <array>

#include "base/text.h"

namespace vq::lists {

// Texts cut from the end of a name, repeatedly (S).
extern const std::array<TextView, 13> kTrailingSeparators;

// Words that introduce a version (V). One entry is listed twice; the order is what counts.
extern const std::array<TextView, 27> kVersionWords;

// Language words removed at the end of a name (L).
extern const std::array<TextView, 39> kLanguageWords;

// Bitness words (B).
extern const std::array<TextView, 15> kBitnessWords;

// Edition words, each matched after a space (E).
extern const std::array<TextView, 48> kEditionWords;

// Localised words for "version", looked for inside the word before a number (W). Some
// entries are the same word read through the wrong code page; they occur in real names.
extern const std::array<TextView, 22> kLocalisedVersionWords;

}  // namespace vq::lists
