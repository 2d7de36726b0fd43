/*
 * Picks a program's rule by searching one lower-case text built from its four fields. The overload
 * without a rule set searches the current set and ties the result to that set's lifetime.
 */
#include "matching/find_rule.h"

namespace vq {

const RuleSection* FindRule(const RuleSet& rules, TextView displayName, TextView displayVersion,
                            TextView fileVersion, TextView productVersion) {
  if (rules.size() == 0) return nullptr;
  Text joined;
  joined.reserve(displayName.size() + displayVersion.size() + fileVersion.size() + productVersion.size() + 3);
  // Empty fields keep their separators: "Foo" with version "1.0" alone gives "foo-1.0--".
  joined.append(displayName).append(u"-").append(displayVersion).append(u"-").append(fileVersion).append(u"-").append(
      productVersion);
  return rules.FirstOccurringIn(ToLower(joined));
}

std::shared_ptr<const RuleSection> FindRule(TextView displayName, TextView displayVersion, TextView fileVersion,
                                            TextView productVersion) {
  std::shared_ptr<const RuleSet> rules = CurrentRuleSet();
  const RuleSection* rule = FindRule(*rules, displayName, displayVersion, fileVersion, productVersion);
  if (!rule) return nullptr;
  // The aliasing constructor points at the one rule but shares ownership of the whole set.
  return std::shared_ptr<const RuleSection>(std::move(rules), rule);
}

}  // namespace vq
