/*
 * Turns the texts of an installed program into a comparable name and version. NormalizeWith passes
 * one working name through fixed steps: the pre-release tag and special cases go first, numbers
 * are taken out next, then words are stripped and the rule has the last say on name and version.
 * Tokens such as "USB 3.0" are hidden behind placeholders while numbers are extracted. The public
 * entry uses a single shared NameNormalizer under a mutex and clears it before and after each run.
 */
#include "matching/normalize_program.h"

#include <algorithm>
#include <mutex>

#include "matching/rule_file.h"
#include "matching/strip_name_words.h"
#include "matching/text_edit.h"
#include "matching/version_numbers.h"

namespace vq {
namespace {

using namespace edit;

// "(entretien) Foo" is Foo.
void DeleteCategoryPrefix(Text& s) {
  for (TextView prefix : {u"(entretien) ", u"(RLE) ", u"(SIT) ", u"(secu) ", u"(media-iso) "}) {
    if (!s.starts_with(prefix)) continue;
    // The first ") " ends the prefix itself, so a later bracket is untouched.
    Delete(s, 0, s.find(u") ") + 2);
    return;
  }
}

// "Java 8 Update 401 (64-bit)" is "Java (64-bit)": the update number and the major version go.
void DeleteJavaUpdate(Text& s) {
  if (!Contains(s, u"Java(TM)") && !Contains(s, u"J2SE") && !Contains(s, u"Java")) return;
  std::size_t f = s.find(u" Update");
  if (f == npos) f = s.find(u" update");
  if (f == npos) return;
  const std::size_t span = RunLength(s, f + 7, IsDigitOrSpace);
  // In "Java 8 Update 401 (64-bit)" f is 6 and the run " 401 " is 5 long; one space is left, so 11
  // characters go. The head "Java 8" then loses its 8 and is trimmed.
  const bool endsWithSpace = span > 0 && s[f + 7 + span - 1] == u' ';
  Delete(s, f, 7 + span - (endsWithSpace ? 1 : 0));
  Text head = s.substr(0, f);
  while (!head.empty() && IsDigitOrDot(head.back())) head.pop_back();
  TrimInPlace(head);
  s = head + s.substr(f);
}

// "USB2.0" and "USB 3.0" are part of the name, not its version.
void ProtectUsbToken(NameNormalizer& nn, Text& s) {
  const auto m = FirstMatch(s, {u"USB", u"Usb", u"usb"});
  if (!m) return;
  const std::size_t f = m->pos;
  Text token;
  // After a space a dot is required too, so "USB 3 Driver" is left alone.
  if (IsDigit(CharAt(s, f + 3))) {
    token = s.substr(f, 3 + RunLength(s, f + 3, IsDigitOrDot));
  } else if (CharAt(s, f + 3) == ' ' && IsDigit(CharAt(s, f + 4)) && CharAt(s, f + 5) == '.') {
    token = s.substr(f, 4 + RunLength(s, f + 4, IsDigitOrDot));
  }
  if (token.empty()) return;
  nn.usbFlag = 1;
  nn.usbText = token;
  ReplaceAllInPlace(s, token, u"USBxx");
}

// "802.11n" is a network standard, not a version.
void ProtectNetworkToken(NameNormalizer& nn, Text& s) {
  const std::size_t r = s.find(u"802.");
  if (r == npos) return;
  // "802.11n" stores "802.11" and becomes "802infon"; the letter stays, so restoring gives the
  // token back intact.
  nn.networkText = s.substr(r, RunLength(s, r, IsDigitOrDot));
  ReplaceAllInPlace(s, nn.networkText, u"802info");
  nn.networkFlag = 1;
}

// Runs `step` and reports the working name to the trace when the step changed it.
template <typename F>
void Traced(NameNormalizer& nn, std::string_view label, F&& step) {
  if (!nn.trace) {
    step();
    return;
  }
  const Text before = nn.workingName;
  step();
  if (nn.workingName != before) (*nn.trace)(label, nn.workingName);
}

NameNormalizer& SharedNormalizer() {
  static NameNormalizer normalizer;
  return normalizer;
}

std::mutex& SharedNormalizerMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

void ApplySpecialCases(NameNormalizer& nn) {
  Text s = nn.workingName;
  DeleteCategoryPrefix(s);
  DeleteJavaUpdate(s);
  ProtectUsbToken(nn, s);
  ProtectNetworkToken(nn, s);
  TrimInPlace(s);
  nn.workingName = std::move(s);
}

void RestoreProtectedTokens(NameNormalizer& nn) {
  // The flags decide, not the texts, since Clear leaves the texts of an earlier program in place.
  if (nn.usbFlag) ReplaceAllInPlace(nn.workingName, u"USBxx", nn.usbText);
  if (nn.networkFlag) ReplaceAllInPlace(nn.workingName, u"802info", nn.networkText);
  TrimInPlace(nn.workingName);
}

Text ApplyRuleToName(const RuleSection& rule, Text name) {
  if (rule.hasAlias) {
    // The first alias that begins the name settles it: without an excluded text the rule's name
    // replaces everything and no edit below runs; with one, no further alias is tried.
    for (const Text& alias : rule.alias) {
      if (!name.starts_with(alias)) continue;
      const bool excluded = std::any_of(rule.exclude.begin(), rule.exclude.end(),
                                        [&](const Text& e) { return Contains(name, e); });
      if (!excluded) return rule.name;
      break;
    }
  }
  // With the list {a, b, c} both a and b become c.
  const auto& replace = rule.specialReplaceWithLast;
  if (replace.size() >= 2)
    for (std::size_t k = 0; k + 1 < replace.size(); ++k) ReplaceAllInPlace(name, replace[k], replace.back());
  // This cut falls before the found text, the next loop's after it.
  for (const Text& e : rule.specialDelWith)
    if (const std::size_t p = name.find(e); p != npos) CutAt(name, p);
  for (const Text& e : rule.specialDelAfter)
    if (const std::size_t p = name.find(e); p != npos) CutAt(name, p + e.size());
  ApplyRenameLists(rule.formatNameRenameFrom, rule.formatNameRenameTo, name);
  TrimInPlace(name);
  return name;
}

NormalizedProgram NormalizeWith(NameNormalizer& nn, InputBlock& input, const RuleSection* rule) {
  nn.rule = rule;
  nn.input = &input;
  nn.workingName = input.displayName;

  Traced(nn, "pre-release tag", [&] { FindPreReleaseTag(nn, input); });
  Traced(nn, "special cases", [&] { ApplySpecialCases(nn); });
  Traced(nn, "version numbers", [&] { ExtractVersionNumbers(nn, input, rule); });
  Traced(nn, "protected tokens", [&] { RestoreProtectedTokens(nn); });
  if (!nn.workingName.empty()) StripNameWords(nn.workingName, rule, nn.trace);
  if (rule) Traced(nn, "rule", [&] { nn.workingName = ApplyRuleToName(*rule, std::move(nn.workingName)); });

  NormalizedProgram out;
  out.name = nn.workingName;
  // Without a version found the text stays empty, yet a rule still gets to work on it. Both calls
  // take nn, so Clear comes after them.
  if (nn.versionFound) out.version = BuildVersionText(nn);
  if (rule) out.version = ApplyVersionRules(nn, *rule, out.version);
  nn.Clear();
  return out;
}

void NormalizeProgram(InputBlock* input, const RuleSection* rule, NormalizedProgram* output,
                      const NormalizeTrace* trace) {
  if (!input || !output) return;
  // A trace is called with this lock held and must not call NormalizeProgram itself, as std::mutex
  // is not recursive.
  std::lock_guard lock(SharedNormalizerMutex());
  NameNormalizer& nn = SharedNormalizer();
  nn.Clear();
  nn.trace = trace;
  *output = NormalizeWith(nn, *input, rule);
}

NormalizedProgram NormalizeProgram(InputBlock input, const RuleSection* rule) {
  NormalizedProgram out;
  NormalizeProgram(&input, rule, &out);
  return out;
}

}  // namespace vq
