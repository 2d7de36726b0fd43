// Words after a version that stay in a name even when the version and what follows it go:
// "Foo 2.1 for Windows" keeps "for Windows".
#pragma once

#include <array>

#include "base/text.h"

namespace vq {

inline bool StartsWithKeptWord(TextView afterVersion) {
  static constexpr std::array<TextView, 7> kKept = {u" for ", u" For ", u" by ", u" By ",
                                                    u" Client", u" Extended", u" Developer Pack"};
  for (TextView w : kKept)
    if (afterVersion.starts_with(w)) return true;
  return false;
}

}  // namespace vq
