// The working object of name and version normalisation and the texts it works on.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "base/text.h"

namespace vq {

struct RuleSection;

// The four version-bearing texts of an installed program. Normalisation may cut a pre-release
// tag out of the three version texts, so callers pass copies.
struct InputBlock {
  Text displayName;
  Text displayVersion;
  Text fileVersion;
  Text productVersion;
};

struct NormalizedProgram {
  Text name;
  Text version;
};

// Receives the working name after every step that changed it, for explaining a result.
using NormalizeTrace = std::function<void(std::string_view step, const Text& name)>;

// The state one normalisation builds up. One process-wide instance serves NormalizeProgram;
// the steps take it as a parameter so that each can be exercised on its own.
struct NameNormalizer {
  int alphaFlag = 0;
  Text alphaText;
  int betaFlag = 0;
  Text betaText;
  int rcFlag = 0;
  Text rcText;
  int tagNumberFlag = 0;
  Text workingName;
  int versionFound = 0;
  std::vector<int> components;
  std::vector<int> firstNumbers;
  int usbFlag = 0;
  int networkFlag = 0;
  Text networkText;
  Text usbText;
  const RuleSection* rule = nullptr;
  InputBlock* input = nullptr;
  const NormalizeTrace* trace = nullptr;

  // Flags, lists, rule, input and trace are cleared; the texts are overwritten when their
  // flag is next set (their storage is kept for the next program).
  void Clear() {
    alphaFlag = betaFlag = rcFlag = tagNumberFlag = versionFound = usbFlag = networkFlag = 0;
    components.clear();
    firstNumbers.clear();
    rule = nullptr;
    input = nullptr;
    trace = nullptr;
  }
};

}  // namespace vq
