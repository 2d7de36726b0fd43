// Reduction of a program name to its bare product name: trailing separators, years and dates,
// version, build and release words, language, bitness and edition words, empty brackets.
#pragma once

#include "base/text.h"
#include "matching/name_normalizer.h"

namespace vq {

struct RuleSection;

// Runs every reduction step in order on `name`; the rule's "specialKeep" words survive the
// edition step. `trace`, when given, sees the name after every step that changed it.
void StripNameWords(Text& name, const RuleSection* rule, const NormalizeTrace* trace = nullptr);

}  // namespace vq
