/*
 * Checks both conversions against exact bytes, for valid text and for malformed input.
 */
#include "base/utf.h"

#include <gtest/gtest.h>

namespace vq {
namespace {

TEST(Utf, RoundTripsEveryPlane) {
  // Covers encoded lengths of one to four bytes; the emoji also needs a surrogate pair.
  const Text text = u"A\u00E9\u5378\U0001F600z";
  const std::string bytes = Utf16ToUtf8(text);
  EXPECT_EQ(bytes, "A\xC3\xA9\xE5\x8D\xB8\xF0\x9F\x98\x80z");
  EXPECT_EQ(Utf8ToUtf16(bytes), text);
}

TEST(Utf, MalformedInputBecomesReplacementCharacters) {
  struct Case {
    std::string in;
    Text out;
  };
  // "b" is a separate literal because it would otherwise be read as part of the hex escape.
  const Case cases[] = {
      {"a\xFF" "b", u"a\uFFFDb"},
      {"\xC3", u"\uFFFD"},                       // truncated sequence
      {"\xC0\xAF", u"\uFFFD\uFFFD"},             // overlong form
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},   // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToUtf16(c.in), c.out);
  // A lone high surrogate becomes the three bytes of U+FFFD.
  EXPECT_EQ(Utf16ToUtf8(Text(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace vq
