// Which rule of the rule file applies to an installed program.
#pragma once

#include <memory>

#include "base/text.h"
#include "matching/rule_file.h"

namespace vq {

// The first rule, in file order, whose section name occurs (case ignored) in the program's
// display name, display version, file version and product version joined by "-". Null if none.
const RuleSection* FindRule(const RuleSet& rules, TextView displayName, TextView displayVersion,
                            TextView fileVersion, TextView productVersion);

// The same in the process-wide rule set; the result keeps that set alive.
std::shared_ptr<const RuleSection> FindRule(TextView displayName, TextView displayVersion, TextView fileVersion,
                                            TextView productVersion);

}  // namespace vq
