// Normalisation of an installed program: its display name reduced to a bare product name and
// its version texts to one dotted version, guided by the program's rule.
#pragma once

#include "base/text.h"
#include "matching/name_normalizer.h"

namespace vq {

struct RuleSection;

// Normalises one program with the process-wide NameNormalizer. The version texts of `input`
// may lose a pre-release tag. Does nothing when `input` or `output` is null. Calls from
// several threads are serialised; `trace` sees the working name after every step that
// changed it (it runs under the same lock, so it must not normalise in turn).
void NormalizeProgram(InputBlock* input, const RuleSection* rule, NormalizedProgram* output,
                      const NormalizeTrace* trace = nullptr);

// The same on a copy of the texts.
NormalizedProgram NormalizeProgram(InputBlock input, const RuleSection* rule);

// The steps, each on a normalizer of the caller's.
// Category prefixes, Java update numbers, and protection of USB and "802." tokens.
void ApplySpecialCases(NameNormalizer& nn);
// Puts the protected tokens back into the working name.
void RestoreProtectedTokens(NameNormalizer& nn);
// The name keys of a rule: "alias"/"exclude"/"name", "specialReplaceWithLast",
// "specialDelWith", "specialDelAfter", "formatNameRenameFrom"/"formatNameRenameTo".
Text ApplyRuleToName(const RuleSection& rule, Text name);
// Runs every step on `nn`, which must be clear; leaves it clear.
NormalizedProgram NormalizeWith(NameNormalizer& nn, InputBlock& input, const RuleSection* rule);

}  // namespace vq
