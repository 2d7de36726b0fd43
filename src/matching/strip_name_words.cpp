/*
 * Shortens a program name by running a fixed table of small edits over one string, where a step
 * sees what the one before it left. Many steps look up the first word of a list that occurs in the
 * name, then decide by what follows it: the end, a closing bracket, a space or a number. Later
 * steps clear up what earlier ones leave behind, such as a lone bracket or a doubled space, so the
 * order of the table shapes the result. The rule matters to the edition step alone.
 */
#include "matching/strip_name_words.h"

#include <algorithm>
#include <array>

#include "matching/name_lists.h"
#include "matching/rule_file.h"
#include "matching/text_edit.h"

namespace vq {
namespace {

using namespace edit;

// The word at `m` ends the name, or is followed by ")" that ends it: both go.
bool DeleteWordAtEnd(Text& s, const Match& m) {
  if (EndsAt(s, m.pos, m.word)) {
    Delete(s, m.pos, m.word.size());
    return true;
  }
  if (FollowedByClosingEnd(s, m.pos, m.word)) {
    Delete(s, m.pos, m.word.size() + 1);
    return true;
  }
  return false;
}

// After " Build", " SP", " Volume": the digits and spaces that follow. When they are all that
// follows, the name is cut at the word; otherwise the word and the number go, keeping the
// last of those characters (normally the space before the next word).
void CutOrDeleteNumberedWord(Text& s, const Match& m) {
  const std::size_t after = m.pos + m.word.size();
  const std::size_t run = RunLength(s, after, IsDigitOrSpace);
  if (after + run == s.size()) {
    CutAt(s, m.pos);
  } else if (run > 1 || (run == 1 && s[after] != u' ')) {
    // In "Foo Build 12 Pro" the word has 6 characters and the run " 12 " has 4, so 9 go and the
    // kept space joins "Foo" to "Pro". A run of just one space is left alone: "Foo Build Tools"
    // keeps its word.
    Delete(s, m.pos, m.word.size() + run - 1);
  }
}

// " SP", " Volume", " Vol.": at the end it goes; before anything but a letter it is numbered.
void DeleteNumberedWord(Text& s, std::initializer_list<TextView> words) {
  const auto m = FirstMatch(s, words);
  if (!m) return;
  if (EndsAt(s, m->pos, m->word)) {
    Delete(s, m->pos, m->word.size());
  } else if (!IsAsciiLetter(CharAt(s, m->pos + m->word.size()))) {
    CutOrDeleteNumberedWord(s, *m);
  }
}

// A word that goes when it ends the name or a space follows it.
void DeleteStandaloneWord(Text& s, const Match& m) {
  if (EndsAt(s, m.pos, m.word) || FollowedBy(s, m.pos, m.word, u' ')) Delete(s, m.pos, m.word.size());
}

// Only the last "(" is examined: "Foo (a) (b" becomes "Foo (a) ", while "Foo (a (b)" stays whole.
// The space before the bracket is left for a later trim.
void CutUnclosedBracket(Text& s) {
  const std::size_t open = s.rfind(u'(');
  if (open != npos && s.find(u')', open) == npos) CutAt(s, open);
}

// True when the name ends with " " + word, followed by `closing` when it is not 0.
bool EndsWithSpacedWord(TextView s, TextView word, char16_t closing) {
  if (closing) {
    if (!s.ends_with(closing)) return false;
    // `s` is this function's own view, so dropping the bracket leaves the caller's text as it is.
    s.remove_suffix(1);
  }
  // The last character decides most cases, so it is compared first.
  return s.size() > word.size() && !word.empty() && s.back() == word.back() && s.ends_with(word) &&
         s[s.size() - word.size() - 1] == u' ';
}

// ---- the steps, in order ----

void DeleteTrailingSeparators(Text& s, const RuleSection*) {
  bool deleted;
  // Trimming inside the loop uncovers separators that stood behind a space. The list must hold no
  // empty entry: it would count as deleted on every pass and the loop would not end.
  do {
    deleted = false;
    for (TextView t : lists::kTrailingSeparators) deleted |= DeleteSuffix(s, t);
    TrimInPlace(s);
  } while (deleted);
}

bool IsDigitOr(int c, char16_t other) { return IsDigit(c) || c == other; }

// Years (1xxx-3xxx, not 1024) and eight-digit dates that do not start the name.
void DeleteYearsAndDates(Text& s, const RuleSection*) {
  std::size_t i = 0;
  while (i < s.size()) {
    if (!IsDigit(s[i])) {
      ++i;
      continue;
    }
    // A rejected run is measured again from its next digit. In "12019" that finds "2019", which
    // the test of s[i - 1] refuses; in "120120315" it finds the eight digits after the first, and
    // they go.
    const std::size_t run = DigitRun(s, i);
    const bool plausible = i > 1 && s[i] >= u'1' && s[i] <= u'3';
    if (run == 4 && plausible && TextView(s).substr(i, 4) != u"1024" && !IsDigit(s[i - 1])) {
      const int next = CharAt(s, i + 4);
      if (next == ')' && i + 5 == s.size()) {
        // "Foo (2019)" becomes "Foo (" here; DeleteEmptyBrackets takes the " (" left at the end.
        Delete(s, i, 5);
      } else if (next == '-') {  // "2010-2012"
        // The run may end in a dash, so "Foo 2019-Pro" loses "2019-" and becomes "Foo Pro".
        Delete(s, i, RunLength(s, i, [](int c) { return IsDigitOr(c, u'-'); }));
      } else if (next == '/') {
        Delete(s, i, RunLength(s, i, [](int c) { return IsDigitOr(c, u'/'); }));
      } else {
        Delete(s, i, 4);
      }
      // The text has shifted, so the scan starts over. It ends because each restart follows a
      // deletion.
      i = 0;
    } else if (run == 8 && plausible) {
      Delete(s, i, 8);
      i = 0;
    } else {
      ++i;
    }
  }
}

void DeleteVersionWord(Text& s, const RuleSection*) {
  // A year deleted in the step before can leave a space at the end, which would hide a version
  // word from the end test.
  TrimInPlace(s);
  const auto m = FirstMatch(s, lists::kVersionWords);
  // After a deletion the position in `m` no longer fits the text, so the step must stop here.
  if (!m || DeleteWordAtEnd(s, *m)) return;
  if (FollowedBy(s, m->pos, m->word, u' ') && OnlyDigitsAndSpacesFrom(s, m->pos + m->word.size())) CutAt(s, m->pos);
}

// "Foo v12", "Foo x64", "Foo R2".
void CutVersionMarker(Text& s, const RuleSection*) {
  // All markers are two characters long, hence the + 2 below. The list order decides, not the
  // position: in "Foo via R2" the " v" is taken first, has no digits after it, and " R2" is never
  // looked at.
  const auto m = FirstMatch(s, {u" v", u" x", u" V", u" R"});
  if (!m) return;
  const std::size_t digits = DigitRun(s, m->pos + 2);
  if (digits > 0 && m->pos + 2 + digits == s.size()) CutAt(s, m->pos);
}

void DeleteLanguageWord(Text& s, const RuleSection*) {
  if (const auto m = FirstMatch(s, lists::kLanguageWords)) DeleteWordAtEnd(s, *m);
}

void DeleteTrailingDashOrComma(Text& s, const RuleSection*) {
  // The comma is looked for only when the name has no " -" anywhere, and only a first occurrence
  // that is also the end goes: "Foo - Bar," is left as it is.
  std::size_t p = s.find(u" -"), length = 2;
  if (p == npos) {
    p = s.find(u',');
    length = 1;
  }
  if (p != npos && p + length == s.size()) Delete(s, p, length);
}

void DeleteBuildWord(Text& s, const RuleSection*) {
  const auto m = FirstMatch(s, {u" Build", u" build", u" BUILD"});
  if (!m) return;
  if (EndsAt(s, m->pos, m->word)) {
    Delete(s, m->pos, m->word.size());
  } else if (FollowedBy(s, m->pos, m->word, u' ')) {
    CutOrDeleteNumberedWord(s, *m);
  }
}

// Unlike the build step, this one leaves a numbered word in the middle alone: "Foo Release 3 Pro"
// is unchanged.
void DeleteReleaseWord(Text& s, const RuleSection*) {
  const auto m = FirstMatch(s, {u" Release", u" release"});
  if (!m) return;
  if (EndsAt(s, m->pos, m->word)) {
    Delete(s, m->pos, m->word.size());
  } else if (FollowedBy(s, m->pos, m->word, u' ') && OnlyDigitsAndSpacesFrom(s, m->pos + m->word.size())) {
    CutAt(s, m->pos);
  }
}

void DeleteTrailingVersionWord(Text& s, const RuleSection*) {
  for (TextView w : {TextView(u" (Version"), TextView(u" version")}) {
    const std::size_t p = s.find(w);
    if (p != npos && EndsAt(s, p, w)) Delete(s, p, w.size());
  }
}

void DeleteEmptyBrackets(Text& s, const RuleSection*) {
  // " (" has to come last. Tried first, it would match in "Foo ( )", where a space follows it, and
  // leave "Foo )".
  for (TextView w : {TextView(u" ()"), TextView(u" ( )"), TextView(u" (")}) {
    const std::size_t p = s.find(w);
    if (p != npos) DeleteStandaloneWord(s, Match{0, p, w});
  }
}

void DeleteArchitectureTokens(Text& s, const RuleSection*) {
  static constexpr std::array<std::array<TextView, 4>, 4> kGroups = {{
      {u" v64", u" V64", u" x64", u" X64"},
      {u" v86", u" V86", u" x86", u" X86"},
      {u" (v86)", u" (V86)", u" (x86)", u" (X86)"},
      {u" (v64)", u" (V64)", u" (x64)", u" (X64)"},
  }};
  // A group removes at most one word, but the groups work independently: "Foo x64 (x64)" loses the
  // bare word to the first group and the bracketed one to the last.
  for (const auto& group : kGroups)
    if (const auto m = FirstMatch(s, group)) DeleteStandaloneWord(s, *m);
}

void DeleteBitnessWord(Text& s, const RuleSection*) {
  const auto m = FirstMatch(s, lists::kBitnessWords);
  if (!m || DeleteWordAtEnd(s, *m)) return;
  if (FollowedBy(s, m->pos, m->word, u' ')) Delete(s, m->pos, m->word.size());
}

// " v." alone goes; " v.12" (no space after it) ends the name.
void DeleteVersionDot(Text& s, const RuleSection*) {
  const std::size_t p = s.find(u" v.");
  if (p == npos) return;
  if (p + 3 == s.size() || CharAt(s, p + 3) == ' ') {
    Delete(s, p, 3);
  } else if (!IsAsciiLetter(CharAt(s, p + 3)) && s.find(u' ', p + 1) == npos) {
    // "Foo v.1a" is cut to "Foo", but "Foo v.1 Pro" stays because a space comes later. The search
    // starts at p + 1 to skip the space in " v." itself.
    CutAt(s, p);
  }
}

void DeleteServicePack(Text& s, const RuleSection*) { DeleteNumberedWord(s, {u" SP", u" sp"}); }

void DeleteVolume(Text& s, const RuleSection*) { DeleteNumberedWord(s, {u" Volume", u" volume"}); }

// "(Build 123)" and the like.
void DeleteBracketedBuild(Text& s, const RuleSection*) {
  for (TextView w : {TextView(u"(Build"), TextView(u"(build")}) {
    const std::size_t p = s.find(w);
    if (p == npos) continue;
    if (EndsAt(s, p, w)) {
      Delete(s, p, w.size());
    } else if (const std::size_t close = s.find(u')', p + w.size()); close != npos) {
      // The space before the bracket stays, so "Foo (Build 123) Pro" has two spaces until the last
      // step.
      Delete(s, p, close - p + 1);
    } else if (FollowedBy(s, p, w, u' ')) {
      Delete(s, p, w.size());
    }
  }
}

void CutUnclosedBracketStep(Text& s, const RuleSection*) { CutUnclosedBracket(s); }

void TrimStep(Text& s, const RuleSection*) { TrimInPlace(s); }

// The comparison is exact, including case. Without a rule no word is kept.
bool Kept(const RuleSection* rule, TextView word) {
  return rule && std::find(rule->specialKeep.begin(), rule->specialKeep.end(), word) != rule->specialKeep.end();
}

// "Foo Trial Demo": the pass repeats, so every edition word at the end goes.
void DeleteEditionWords(Text& s, const RuleSection* rule) {
  bool deleted;
  do {
    deleted = false;
    for (TextView e : lists::kEditionWords) {
      // Only a word that ends like the name (or like it before a final ")") can match.
      const int last = CharAt(s, s.size() - 1), beforeLast = CharAt(s, s.size() - 2);
      // On an empty name the index s.size() - 1 wraps to a huge value, for which CharAt gives no
      // character, so no word gets past this test.
      if (e.back() != last && !(last == ')' && e.back() == beforeLast)) continue;
      if (Kept(rule, e)) continue;
      if (!EndsWithSpacedWord(s, e, 0) && !EndsWithSpacedWord(s, e, u')')) continue;
      // The same length fits both shapes: " Trial" with its space, or "Trial)" with its bracket.
      // In the second case the space before the word is left for the trim.
      s.resize(s.size() - (e.size() + 1));
      deleted = true;
      TrimInPlace(s);
      for (TextView t : lists::kTrailingSeparators)
        if (EndsWithSpacedWord(s, t, 0)) s.resize(s.size() - (t.size() + 1));
      TrimInPlace(s);
    }
  } while (deleted);
}

void CutUnclosedBracketAndTrim(Text& s, const RuleSection*) {
  CutUnclosedBracket(s);
  TrimInPlace(s);
}

// The order counts: a name ending in " (TM)" after the sign loses both, one ending in the sign
// after " (TM)" loses only the sign.
void DeleteTrademark(Text& s, const RuleSection*) {
  DeleteSuffix(s, u" (TM)");
  DeleteSuffix(s, u"\u2122");
}

// A dash can surface after the earlier dash step: cutting the bracket from "Foo - (beta" leaves
// "Foo -".
void DeleteTrailingDash(Text& s, const RuleSection*) {
  const std::size_t p = s.find(u" -");
  if (p != npos && p + 2 == s.size()) Delete(s, p, 2);
}

// " Ver." alone goes; " Ver.2 " goes with everything up to the next space, wherever it occurs.
void DeleteVerDot(Text& s, const RuleSection*) {
  for (TextView w : {TextView(u" Ver."), TextView(u" ver.")}) {
    const std::size_t p = s.find(w);
    if (p == npos) continue;
    if (EndsAt(s, p, w) || FollowedBy(s, p, w, u' ')) {
      Delete(s, p, w.size());
    } else {
      const std::size_t space = s.find(u' ', p + 1);
      // For "Foo Ver.2 Pro" the piece is "Ver.2 ", with the space after it but not the one before,
      // which leaves "Foo Pro".
      const Text piece = s.substr(p + 1, space == npos ? npos : space - p);
      DeleteAll(s, piece);
    }
  }
}

// The dotted form must come first. For "Foo Vol. 2" a match of " Vol" would be followed by ".",
// neither digit nor space, and nothing would go.
void DeleteVolumeAbbreviation(Text& s, const RuleSection*) { DeleteNumberedWord(s, {u" Vol.", u" Vol"}); }

void DeleteTrailingMarks(Text& s, const RuleSection*) {
  DeleteSuffix(s, u" CAH");
  TrimInPlace(s);
  // Each mark is tried once, in this order. " --" precedes "-", which would otherwise take one
  // dash of "Foo --" and leave "Foo -".
  for (TextView t : {TextView(u" --"), TextView(u"[]"), TextView(u" v"), TextView(u"-")}) DeleteSuffix(s, t);
}

void DeleteTrailingPunctuation(Text& s, const RuleSection*) {
  for (TextView t : {TextView(u"_"), TextView(u"("), TextView(u","), TextView(u".")}) DeleteSuffix(s, t);
}

void DeleteTrailingDotV(Text& s, const RuleSection*) {
  if (s.size() > 1) DeleteSuffix(s, u".v");
}

// Gaps left by deletions inside the name close here: "Foo 2019/20 x" arrives as "Foo  x".
void CollapseDoubleSpaces(Text& s, const RuleSection*) { ReplaceAllInPlace(s, u"  ", u" "); }

struct Step {
  std::string_view label;
  void (*run)(Text&, const RuleSection*);
};

// Moving an entry changes results. "Foo Trial (beta" is first cut to "Foo Trial " and trimmed;
// only then does "Trial" end the name, where the edition step can find it.
constexpr Step kSteps[] = {
    {"trailing separators", DeleteTrailingSeparators},
    {"years and dates", DeleteYearsAndDates},
    {"version word", DeleteVersionWord},
    {"version marker", CutVersionMarker},
    {"language word", DeleteLanguageWord},
    {"trailing \" -\" or \",\"", DeleteTrailingDashOrComma},
    {"build", DeleteBuildWord},
    {"release", DeleteReleaseWord},
    {"trailing \"version\"", DeleteTrailingVersionWord},
    {"empty brackets", DeleteEmptyBrackets},
    {"architecture", DeleteArchitectureTokens},
    {"bitness word", DeleteBitnessWord},
    {"\" v.\"", DeleteVersionDot},
    {"service pack", DeleteServicePack},
    {"volume", DeleteVolume},
    {"(build ...)", DeleteBracketedBuild},
    {"unclosed bracket", CutUnclosedBracketStep},
    {"trim", TrimStep},
    {"edition words", DeleteEditionWords},
    {"unclosed bracket again", CutUnclosedBracketAndTrim},
    {"trademark", DeleteTrademark},
    {"trailing \" -\"", DeleteTrailingDash},
    {"\" Ver.\"", DeleteVerDot},
    {"volume abbreviation", DeleteVolumeAbbreviation},
    {"unclosed bracket, third time", CutUnclosedBracketStep},
    {"trailing marks", DeleteTrailingMarks},
    {"trailing punctuation", DeleteTrailingPunctuation},
    {"trailing \".v\"", DeleteTrailingDotV},
    {"double spaces", CollapseDoubleSpaces},
};

}  // namespace

// Edits `name` in place. Nothing trims after the last steps, so the result can still end in a
// space.
void StripNameWords(Text& name, const RuleSection* rule, const NormalizeTrace* trace) {
  TrimInPlace(name);
  if (!trace) {
    for (const Step& step : kSteps) step.run(name, rule);
    return;
  }
  Text before;
  for (const Step& step : kSteps) {
    // Steps do not tell whether they changed the name, so a copy is compared. This is done only
    // when tracing.
    before = name;
    step.run(name, rule);
    if (name != before) (*trace)(step.label, name);
  }
}

}  // namespace vq
