// The version text that is produced, and the rule keys that revise it.
#include <optional>

#include "matching/ini_file.h"
#include "matching/rule_file.h"
#include "matching/version_numbers.h"
#include "platform/platform.h"

namespace vq {
namespace {

// Puts a dot before each component but the first, so {1, 2, 3} gives "1.2.3" and {7} gives "7". An
// empty list gives empty text, which BuildVersionText tests for.
Text JoinComponents(const std::vector<int>& components) {
  Text out;
  for (std::size_t k = 0; k < components.size(); ++k) {
    if (k > 0) out.push_back(u'.');
    out += ToText(components[k]);
  }
  return out;
}

std::optional<RegRoot> RootNamed(TextView name) {
  if (EqualsNoCase(name, u"HKEY_LOCAL_MACHINE")) return RegRoot::LocalMachine;
  if (EqualsNoCase(name, u"HKEY_CURRENT_USER")) return RegRoot::CurrentUser;
  if (EqualsNoCase(name, u"HKEY_USERS")) return RegRoot::Users;
  if (EqualsNoCase(name, u"HKEY_CLASSES_ROOT")) return RegRoot::ClassesRoot;
  if (EqualsNoCase(name, u"HKEY_CURRENT_CONFIG")) return RegRoot::CurrentConfig;
  return std::nullopt;
}

// "root|key path|value name", read from the 64-bit view and else from the 32-bit view.
// Empty when the location is malformed or cannot be read.
Text ReadRegValueAsVer(TextView location) {
  const std::vector<Text> parts = SplitList(location);
  // Two parts or four are refused alike, and ApplyVersionRules takes the empty result as "leave
  // the version as it is".
  if (parts.size() != 3) return {};
  const auto root = RootNamed(parts[0]);
  Registry* registry = CurrentPlatform().registry;
  if (!root || !registry) return {};
  auto key = registry->OpenKey(*root, parts[1], reg::kRead | reg::kWow64_64Key);
  // The second view is tried only when the key itself does not open in the first. A key that opens
  // there but lacks the value is not looked for again.
  if (!key) key = registry->OpenKey(*root, parts[1], reg::kRead | reg::kWow64_32Key);
  if (!key) return {};
  return ReadRegText(*key, parts[2], 256);
}

}  // namespace

Text BuildVersionText(const NameNormalizer& nn) {
  Text out = JoinComponents(nn.components);
  // A suffix never stands alone: without components the result stays empty even when a flag is
  // set.
  if (out.empty()) return out;
  // At most one suffix is added, alpha before beta before rc. Components {2, 0} with betaFlag and
  // betaText "beta" give "2.0 beta".
  if (nn.alphaFlag) {
    out += u" " + nn.alphaText;
  } else if (nn.betaFlag) {
    out += u" " + nn.betaText;
  } else if (nn.rcFlag) {
    out += u" " + nn.rcText;
  }
  return out;
}

Text ApplyVersionRules(const NameNormalizer& nn, const RuleSection& rule, TextView version) {
  Text out(version);
  // The rename lists run first, on the text passed in. A non-empty registry value then replaces
  // their result as a whole, including a suffix.
  ApplyRenameLists(rule.formatVersionReviseFrom, rule.formatVersionReviseTo, out);
  if (!rule.regValueAsVer.empty()) {
    const Text value = ReadRegValueAsVer(rule.regValueAsVer);
    if (!value.empty()) {
      std::vector<int> components;
      bool found = false;
      ExtractNumbersFromText(nn, value, components, found);
      out = JoinComponents(components);
    }
  }
  return out;
}

}  // namespace vq
