/*
 * Checks that plain ASCII passes through the narrow conversions unchanged and that an empty text
 * gives empty bytes.
 */
#include "platform/codepage.h"

#include <gtest/gtest.h>

namespace vq {
namespace {

TEST(Codepage, AsciiIsTheSameOnEveryBuild) {
  const Text text = u"{\"bit\":\"64bit\",\"id\":\"abc\"}";
  EXPECT_EQ(ToNarrow(text), "{\"bit\":\"64bit\",\"id\":\"abc\"}");
  EXPECT_EQ(FromNarrow("Foo 1.2"), u"Foo 1.2");
  EXPECT_EQ(ToNarrow(u""), "");
}

}  // namespace
}  // namespace vq
