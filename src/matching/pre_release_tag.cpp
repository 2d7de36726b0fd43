// Pre-release tags: "RC", "Beta" and "Alpha" with an optional short number.
#include <array>

#include "matching/text_edit.h"
#include "matching/version_numbers.h"

namespace vq {
namespace {

struct TagKind {
  std::array<TextView, 4> variants;  // in search order; unused places are empty
  TextView label;
  int NameNormalizer::*flag;
  Text NameNormalizer::*text;
};

// Tried in this order; of each kind only the first variant that occurs is examined.
const std::array<TagKind, 3> kTagKinds = {{
    {{u"RC", u"Rc", u"rc"}, u"RC", &NameNormalizer::rcFlag, &NameNormalizer::rcText},
    {{u"Beta", u"beta", u"BETA", u"b\u00E8ta"}, u"Beta", &NameNormalizer::betaFlag, &NameNormalizer::betaText},
    {{u"Alpha", u"alpha", u"ALPHA"}, u"Alpha", &NameNormalizer::alphaFlag, &NameNormalizer::alphaText},
}};

std::optional<edit::Match> FirstVariant(TextView text, const TagKind& kind) {
  std::size_t count = 0;
  while (count < kind.variants.size() && !kind.variants[count].empty()) ++count;
  return edit::FirstMatch(text, std::span<const TextView>(kind.variants.data(), count));
}

// A tag is a word of its own: no ASCII letter touches it on either side.
bool StandsAlone(TextView text, const edit::Match& m) {
  const bool letterBefore = m.pos > 0 && IsAsciiLetter(text[m.pos - 1]);
  return !letterBefore && !IsAsciiLetter(CharAt(text, m.pos + m.word.size()));
}

// The number after the tag: digits and dots right away, or after one other character.
Text TagNumber(TextView afterTag) {
  const Text rest = Trim(afterTag);
  std::size_t from = 0;
  if (!IsDigit(CharAt(rest, 0))) {
    if (!IsDigit(CharAt(rest, 1))) return {};
    from = 1;
  }
  return rest.substr(from, edit::RunLength(rest, from, edit::IsDigitOrDot));
}

void DeleteTagNumber(Text& text, std::size_t p) {
  if (!edit::IsDigitOrDot(CharAt(text, p))) {
    edit::Delete(text, p, 1);
    if (!edit::IsDigitOrDot(CharAt(text, p))) return;
  }
  edit::Delete(text, p, edit::RunLength(text, p, edit::IsDigitOrDot));
}

bool TakeTag(NameNormalizer& nn, Text& text) {
  for (const TagKind& kind : kTagKinds) {
    const auto m = FirstVariant(text, kind);
    if (!m || !StandsAlone(text, *m)) continue;

    nn.*kind.flag = 1;
    Text number = TagNumber(TextView(text).substr(m->pos + m->word.size()));
    if (number.size() > 3) {
      number.clear();
      nn.tagNumberFlag = 0;
    } else if (!number.empty()) {
      nn.tagNumberFlag = 1;
    }
    nn.*kind.text = Text(kind.label) + number;

    edit::Delete(text, m->pos, m->word.size());
    if (nn.tagNumberFlag) DeleteTagNumber(text, m->pos);
    return true;
  }
  return false;
}

}  // namespace

void FindPreReleaseTag(NameNormalizer& nn, InputBlock& input) {
  for (Text* text : {&nn.workingName, &input.displayVersion, &input.fileVersion, &input.productVersion})
    if (TakeTag(nn, *text)) return;
}

}  // namespace vq
