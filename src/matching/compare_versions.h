// The one version order of the system.
#pragma once

#include "base/text.h"

namespace vq {

// 1 when `a` is higher, -1 when it is lower, 0 when the first `count` elements of their keys
// are equal. A key is four number components, a kind (99 release, 3 rc, 2 beta, 1 alpha or any
// other tag) and a tag number; `count` -1 means all six.
int CompareVersions(TextView a, TextView b, int count = -1);

}  // namespace vq
