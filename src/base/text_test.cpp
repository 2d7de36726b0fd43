/*
 * Pins down the edges of the text functions: what counts as white space, a digit or a letter, how
 * case is folded, and where numbers saturate. Most checks are literal inputs with their exact
 * results, several in tables whose failure message prints the input as UTF-8. The cases share no
 * state and can run in any order.
 */
#include "base/text.h"

#include <gtest/gtest.h>

#include "base/utf.h"

namespace vq {
namespace {

TEST(Text, TrimRemovesOnlyAsciiControlWhiteSpace) {
  EXPECT_EQ(Trim(u"\t\n\v\f\r a b \r\n"), u"a b");
  EXPECT_EQ(Trim(u"\u00A0x\u00A0"), u"\u00A0x\u00A0");
  // With nothing but white space the front index runs to the end, and the result is empty.
  EXPECT_EQ(Trim(u"   "), u"");
  EXPECT_EQ(Trim(u""), u"");
}

TEST(Text, LowerCasingUsesTheSimpleUnicodeMapping) {
  struct Case {
    const char16_t* in;
    const char16_t* out;
  };
  const Case cases[] = {
      {u"ABC xyz 123", u"abc xyz 123"},
      {u"\u00C9T\u00C9", u"\u00E9t\u00E9"},    // Latin-1
      {u"\u0130", u"i"},                       // dotted capital I maps to plain i (simple mapping)
      {u"\u0391\u03A9", u"\u03B1\u03C9"},      // Greek
      {u"\u0416", u"\u0436"},                  // Cyrillic
      {u"\uFF21", u"\uFF41"},                  // full-width A
      {u"\u5378\u8F7D", u"\u5378\u8F7D"},      // CJK has no case
      {u"\u00DF", u"\u00DF"},                  // no single-unit lower form change
  };
  for (const auto& c : cases) EXPECT_EQ(ToLower(c.in), c.out) << Utf16ToUtf8(c.in);
}

TEST(Text, CaseInsensitiveComparisonAndSearch) {
  EXPECT_TRUE(EqualsNoCase(u"Foo Editor", u"fOO eDITOR"));
  EXPECT_FALSE(EqualsNoCase(u"Foo", u"Foo "));
  // "SOFTWARE" and the backslash take 9 units, so the match starts at 9.
  EXPECT_EQ(FindNoCase(u"SOFTWARE\\Microsoft\\Windows", u"microsoft\\windows"), 9u);
  // The match at 0 lies before the start position, so the one at 3 is found.
  EXPECT_EQ(FindNoCase(u"abcABC", u"abc", 1), 3u);
  EXPECT_EQ(FindNoCase(u"abc", u"abcd"), npos);
  // An empty needle matches where the search starts, as long as that is within the text.
  EXPECT_EQ(FindNoCase(u"abc", u"", 2), 2u);
  EXPECT_EQ(FindNoCase(u"abc", u"a", 4), npos);
}

// The shared start is found several units at a time: a difference in any unit of a block, or
// past the last whole block, must stop it there, and the order must be operator<'s.
TEST(Text, SharedStartAndOrdinalOrder) {
  // Rows differ at the start, inside a block of four and after the last whole block.
  // "Product-0001" is 12 units, exactly three blocks, so the difference that follows is the first
  // unit of the fourth.
  const struct {
    TextView a, b;
    std::size_t same;
  } cases[] = {
      {u"", u"", 0},
      {u"", u"a", 0},
      {u"abc", u"abd", 2},
      {u"abcd", u"abcd", 4},
      {u"abcdefgh", u"abcdefgX", 7},
      {u"abcdXfgh", u"abcdefgh", 4},
      {u"Product-00012 Suite", u"Product-00011 Suite", 12},
      {u"Product-00012", u"Product-00012 Suite", 13},
      {u"abcdé", u"abcdê", 4},
      {u"￿", u"a", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SameStart(c.a, c.b), c.same) << Utf16ToUtf8(c.a) << " / " << Utf16ToUtf8(c.b);
    // Swapping the arguments must not change the shared length, and it tests the order from both
    // sides.
    EXPECT_EQ(SameStart(c.b, c.a), c.same);
    EXPECT_EQ(OrdinalLess(c.a, c.b), c.a < c.b) << Utf16ToUtf8(c.a) << " / " << Utf16ToUtf8(c.b);
    EXPECT_EQ(OrdinalLess(c.b, c.a), c.b < c.a);
  }
}

TEST(Text, CharacterClassesAndPastTheEnd) {
  EXPECT_EQ(CharAt(u"ab", 1), 'b');
  EXPECT_EQ(CharAt(u"ab", 2), kNoChar);
  // -1 lies below every range the classes test, so callers need no separate end check.
  EXPECT_FALSE(IsDigit(kNoChar));
  EXPECT_FALSE(IsAsciiLetter(kNoChar));
  EXPECT_TRUE(IsDigit('7'));
  EXPECT_FALSE(IsDigit(0x0661));  // Arabic-Indic one is not a digit here
  EXPECT_FALSE(IsAsciiLetter(0x00E9));
}

TEST(Text, NumbersSaturateInsteadOfOverflowing) {
  std::size_t end = 0;
  EXPECT_EQ(ParseDigitRun(u"v12.3", 1, &end), 12);
  EXPECT_EQ(end, 3u);
  EXPECT_EQ(ParseDigitRun(u"x", 0, &end), 0);
  // The end equals the start when there are no digits, which tells "no number" from a written 0.
  EXPECT_EQ(end, 0u);
  // Twenty nines exceed even 64 bits, so clamping only after the loop would be too late.
  EXPECT_EQ(ParseDigitRun(u"99999999999999999999", 0), 2147483647);
  EXPECT_EQ(ParseDigitRun(u"2147483647", 0), 2147483647);

  struct Case {
    const char16_t* in;
    int value;
  };
  // In "- 1" the space after the sign ends the number before any digit, giving 0. The lowest int
  // is written as a subtraction because 2147483648 does not fit an int literal.
  const Case cases[] = {{u"42abc", 42}, {u"  -7", -7}, {u"+3", 3},   {u"abc", 0},
                        {u"", 0},       {u"- 1", 0},   {u"99999999999", 2147483647},
                        {u"-99999999999", -2147483647 - 1}};
  for (const auto& c : cases) EXPECT_EQ(ParseLeadingInt(c.in), c.value) << Utf16ToUtf8(c.in);
}

TEST(Text, ReplaceAllAndToText) {
  EXPECT_EQ(ReplaceAll(u"[a][b]", u"[", u"{"), u"{a]{b]");
  // Matches do not overlap: the first two units become "b" and the last "a" is copied.
  EXPECT_EQ(ReplaceAll(u"aaa", u"aa", u"b"), u"ba");
  EXPECT_EQ(ReplaceAll(u"abc", u"", u"x"), u"abc");
  EXPECT_EQ(ToText(-12), u"-12");
  EXPECT_EQ(ToText(0), u"0");
}

}  // namespace
}  // namespace vq
