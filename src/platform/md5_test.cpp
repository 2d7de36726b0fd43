/*
 * Checks Md5 against known digests, from the empty input to one of 80 characters, which is longer
 * than MD5's 64-byte block. Hex turns the 16 digest bytes into lower-case text so that they can be
 * compared.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/md5.h"

namespace vq {
namespace {

std::string Hex(const Md5Digest& digest) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : digest) {
    // High half first: 0xd4 gives "d" and then "4".
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

TEST(Md5, MatchesTheTestSuiteOfRfc1321) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(Hex(Md5(input)), expected) << input;
}

}  // namespace
}  // namespace vq
