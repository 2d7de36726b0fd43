// Version numbers found in free text, and the gathering of them over the version sources.
#include <algorithm>
#include <array>

#include "matching/kept_words.h"
#include "matching/name_lists.h"
#include "matching/rule_file.h"
#include "matching/text_edit.h"
#include "matching/version_numbers.h"

namespace vq {
namespace {

constexpr std::size_t kMaxComponentDigits = 5;

bool IsComponentRun(TextView s, std::size_t pos) {
  const std::size_t n = edit::DigitRun(s, pos);
  return n >= 1 && n <= kMaxComponentDigits;
}

// The separator after the first run of a version: "." or ",", or one of " .", ". ", " ,", ", "
// (the two-character form wins); empty when none is followed by a component.
TextView FindSeparator(TextView w) {
  TextView separator;
  const int c = CharAt(w, 0);
  if ((c == '.' || c == ',') && IsComponentRun(w, 1)) separator = w.substr(0, 1);
  const TextView two = w.substr(0, 2);
  if ((two == u" ." || two == u". " || two == u" ," || two == u", ") && IsComponentRun(w, 2)) separator = two;
  return separator;
}

// Components from `i`: the first run, then every further run that follows the separator.
void ReadComponents(TextView f, std::size_t i, TextView separator, std::vector<int>& components) {
  std::size_t end;
  components.push_back(ParseDigitRun(f, i, &end));
  while (f.substr(end).starts_with(separator) && IsComponentRun(f, end + separator.size()))
    components.push_back(ParseDigitRun(f, end + separator.size(), &end));
}

// Where the deletion before the number starts: at the number, or back over a version word
// ("v", "Ver", "Version", a localised word) that stands before it.
std::size_t DeletionStart(TextView f, std::size_t i) {
  const TextView b = f.substr(0, i);
  const std::size_t q = b.rfind(u' ');
  if (q == TextView::npos || q < 1 || i - q >= 4) {
    if (b.ends_with(u"Ver") || b.ends_with(u"ver")) return i - 3;
    if (b.ends_with(u"V") || b.ends_with(u"v")) return i - 1;
    return i;
  }
  const TextView before = b.substr(0, q);
  if (before.ends_with(u" V") || before.ends_with(u" v")) return q - 2;
  if (before.ends_with(u" \u7248\u672C")) return q - 3;
  if (before.ends_with(u" Ver") || before.ends_with(u" ver")) return q - 4;
  if (before.ends_with(u" ver.")) return q - 5;
  if (before.ends_with(u" Version") || before.ends_with(u" version")) return q - 8;
  if (before.ends_with(u" Version Fix")) return q - 12;
  const std::size_t lastSpace = before.rfind(u' ');
  const TextView lastWord = lastSpace == TextView::npos ? before : before.substr(lastSpace);
  for (TextView w : lists::kLocalisedVersionWords)
    if (lastWord.find(w) != TextView::npos) return q - lastWord.size();
  return q;
}

// Where the deletion after the number ends: by default the end of the text.
std::size_t DeletionEnd(const NameNormalizer& nn, TextView f, std::size_t i) {
  const TextView r = f.substr(i);
  if (StartsWithKeptWord(r)) return i;
  if (nn.rule && !nn.rule->delVerAfter) {
    const std::size_t space = r.find(u' ');
    if (space != TextView::npos) return i + space;
  }
  return f.size();
}

// The first run of one or two digits that is followed by a space or ends the text.
std::optional<int> ShortNumber(TextView text) {
  const Text t = Trim(text);
  for (std::size_t i = 0; i < t.size();) {
    const std::size_t n = edit::DigitRun(t, i);
    if (n == 0) {
      ++i;
      continue;
    }
    if (n <= 2 && (i + n == t.size() || t[i + n] == u' ')) return ParseDigitRun(t, i);
    i += n;
  }
  return std::nullopt;
}

// A later source replaces the stored components only when it extends them.
void StoreComponents(NameNormalizer& nn, std::vector<int>& p) {
  if (nn.versionFound) {
    if (p.size() > nn.components.size() && std::equal(nn.components.begin(), nn.components.end(), p.begin()))
      nn.components = p;
    return;
  }
  nn.components = p;
  nn.versionFound = 1;
}

using SourceOrder = std::array<int, 4>;

// 0 the working name, 1 display version, 2 file version, 3 product version.
SourceOrder SourcesInOrder(const RuleSection* rule) {
  if (!rule || rule->findVerOrder.size() != 4) return {0, 1, 2, 3};
  SourceOrder order;
  for (std::size_t k = 0; k < 4; ++k) order[k] = rule->findVerOrder[k] - 1;
  return order;
}

TextView SourceText(const NameNormalizer& nn, const InputBlock& input, int source) {
  switch (source) {
    case 0: return nn.workingName;
    case 1: return input.displayVersion;
    case 2: return input.fileVersion;
    default: return input.productVersion;
  }
}

void GatherFromSources(NameNormalizer& nn, const InputBlock& input, const SourceOrder& order) {
  std::vector<int> p;
  for (int source : order) {
    p.clear();
    bool found = false;
    Text rest = ExtractNumbersFromText(nn, SourceText(nn, input, source), p, found);
    if (found) {
      StoreComponents(nn, p);
    } else if (source != 0) {
      if (auto n = ShortNumber(SourceText(nn, input, source))) p.push_back(*n);
    }
    if (!p.empty() && std::find(nn.firstNumbers.begin(), nn.firstNumbers.end(), p[0]) == nn.firstNumbers.end())
      nn.firstNumbers.push_back(p[0]);
    if (source == 0) nn.workingName = std::move(rest);
  }
}

// N followed by "." or "," and not preceded by one: the number starts a dotted version there.
bool HoldsNumberAsVersionStart(TextView text, TextView n) {
  for (std::size_t pos = text.find(n); pos != TextView::npos; pos = text.find(n, pos + 1)) {
    const int after = CharAt(text, pos + n.size());
    const int before = pos > 0 ? text[pos - 1] : kNoChar;
    if ((after == '.' || after == ',') && before != '.' && before != ',') return true;
  }
  return false;
}

// The name held a different number than the first component: look again for a version that
// starts with that number in the version texts.
void ReconsiderWithRemovedNumber(NameNormalizer& nn, const InputBlock& input, const SourceOrder& order,
                                 const Text& n) {
  nn.versionFound = 0;
  std::vector<int> p;
  for (int source : order) {
    if (source == 0 || !HoldsNumberAsVersionStart(SourceText(nn, input, source), n)) continue;
    p.clear();
    bool found = false;
    ExtractNumbersFromText(nn, SourceText(nn, input, source), p, found);
    if (found) StoreComponents(nn, p);
  }
  if (!nn.versionFound && nn.components.size() < 2) nn.components.assign(1, ParseDigitRun(n, 0));
}

}  // namespace

Text ExtractNumbersFromText(const NameNormalizer& nn, TextView text, std::vector<int>& components, bool& found) {
  found = false;
  Text f = Trim(text);
  std::size_t i = 0;
  TextView separator;
  while (i < f.size()) {
    if (!IsDigit(f[i])) {
      ++i;
      continue;
    }
    const std::size_t run = edit::DigitRun(f, i);
    if (run <= kMaxComponentDigits) {
      separator = FindSeparator(TextView(f).substr(i + run));
      if (!separator.empty()) break;
    }
    i += run;
  }
  if (separator.empty()) return f;

  ReadComponents(f, i, separator, components);
  found = true;
  const std::size_t versionLength =
      edit::RunLength(f, i, [&](int c) { return IsDigit(c) || separator.find(static_cast<char16_t>(c)) != TextView::npos; });
  // `separator` points into f: keep a copy of the version text before f changes.
  const Text versionText = f.substr(i, versionLength);
  edit::DeleteAll(f, versionText);

  i = std::min(i, f.size());
  const std::size_t start = DeletionStart(f, i);
  const std::size_t end = DeletionEnd(nn, f, i);
  f.erase(start, end - start);
  return f;
}

void ExtractVersionNumbers(NameNormalizer& nn, const InputBlock& input, const RuleSection* rule) {
  const SourceOrder order = SourcesInOrder(rule);
  GatherFromSources(nn, input, order);

  if (!nn.versionFound && !nn.firstNumbers.empty()) {
    nn.components.assign(1, nn.firstNumbers.front());
    nn.versionFound = 1;
  }

  std::optional<Text> removed;
  if (!(rule && rule->noDelBigVer)) removed = RemoveVersionFromName(nn);
  if (removed && !nn.components.empty() && ParseDigitRun(*removed, 0) != nn.components.front())
    ReconsiderWithRemovedNumber(nn, input, order, *removed);

  if (!nn.components.empty()) nn.versionFound = 1;
}

}  // namespace vq
