// The version side of normalisation: pre-release tags, version numbers found in free text, the
// version text that is produced, and the rule keys that revise it. Every operation works on the
// NameNormalizer of the program being normalised.
#pragma once

#include <optional>
#include <vector>

#include "base/text.h"
#include "matching/name_normalizer.h"

namespace vq {

struct RuleSection;

// Looks for an "RC", "Beta" or "Alpha" tag in the working name, then in the display, file and
// product version texts; cuts the first accepted tag (and its short number) out of the text it
// was found in and records it in the normalizer.
void FindPreReleaseTag(NameNormalizer& nn, InputBlock& input);

// Finds the first version number in `text` (trimmed) and returns the text without it and, as
// the rule's "delVerAfter" says, without what follows it. `found` tells whether a number was
// found; `components` receives its components.
Text ExtractNumbersFromText(const NameNormalizer& nn, TextView text, std::vector<int>& components, bool& found);

// Gathers the version components from the working name and the three version texts, in the
// rule's "findVerOrder", and removes the version from the working name.
void ExtractVersionNumbers(NameNormalizer& nn, const InputBlock& input, const RuleSection* rule);

// Removes the first stored component that occurs in the working name as a version; returns the
// text of the component that counted as removed.
std::optional<Text> RemoveVersionFromName(NameNormalizer& nn);

// The components joined by "." and, when a tag was found, a space and the tag text.
Text BuildVersionText(const NameNormalizer& nn);

// "formatVersionReviseFrom"/"formatVersionReviseTo", then "regValueAsVer" (read through the
// platform registry, 64-bit view first).
Text ApplyVersionRules(const NameNormalizer& nn, const RuleSection& rule, TextView version);

}  // namespace vq
