// Any bytes as a rule file: the INI reader either refuses them whole or gives rules whose every
// value fits its read buffer, with section names a NUL-separated list can hold.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_sandbox.h"
#include "matching/ini_file.h"
#include "matching/rule_file.h"

namespace {

using vq::Text;

// The limit of 259 leaves room for a closing NUL in a buffer of 260; an empty list passes, and so
// does an empty item.
void CheckList(const std::vector<Text>& items) {
  for (const Text& item : items)
    if (item.size() > 259) vq::fuzz::Fail("a list item longer than its buffer");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const vq::IniFile ini = vq::IniFile::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::vector<Text> names = ini.SectionNames(8449);
  // A refused file is not an early return: with no names listed, the count check further down also
  // demands an empty rule set.
  if (ini.refused() && !names.empty()) vq::fuzz::Fail("a refused file lists sections");
  std::size_t listed = 0;
  for (const Text& name : names) {
    if (name.empty() || name.find(u'\0') != Text::npos) vq::fuzz::Fail("a section name a NUL-separated list cannot hold");
    // Each name costs its length plus its NUL, so "ab" and "c" count 3 + 2 = 5. The total may
    // reach 8448, one less than the size asked for, which leaves room for the NUL that ends the
    // list.
    listed += name.size() + 1;
  }
  if (listed > 8448) vq::fuzz::Fail("section names past their buffer");
  if (ini.GetString(u"-SelfInfo-", u"ver", u"0", 30).size() > 29) vq::fuzz::Fail("a version past its buffer");

  const vq::RuleSet rules = vq::ReadRuleSet(ini);
  if (rules.size() != names.size()) vq::fuzz::Fail("not one rule per section");
  for (const vq::RuleSection& r : rules.sections()) {
    if (r.name.size() > 63 || r.regValueAsVer.size() > 259 || r.reserveExe.size() > 259)
      vq::fuzz::Fail("a text longer than its buffer");
    // Fails both ways: a flag set over an empty list, or a filled list whose flag is clear.
    if (r.hasAlias != !r.alias.empty() || r.hasExclude != !r.exclude.empty()) vq::fuzz::Fail("a flag beside its list");
    for (const auto* list : {&r.alias, &r.exclude, &r.specialDelWith, &r.specialDelAfter, &r.specialReplaceWithLast,
                             &r.specialKeep, &r.formatNameRenameFrom, &r.formatNameRenameTo,
                             &r.formatVersionReviseFrom, &r.formatVersionReviseTo})
      CheckList(*list);
    // An empty order is accepted; repeats are not checked, so 1, 1, 2, 3 passes.
    if (!r.findVerOrder.empty() && r.findVerOrder.size() != 4) vq::fuzz::Fail("a source order that is not four long");
    for (int source : r.findVerOrder)
      if (source < 1 || source > 4) vq::fuzz::Fail("a version source outside 1..4");
  }
  return 0;
}
