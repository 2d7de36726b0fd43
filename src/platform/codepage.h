// The narrow form of texts sent to the update service. Windows: the system ANSI code page
// (characters it lacks are replaced). Linux: UTF-8, which is lossless.
#pragma once

#include <string>
#include <string_view>

#include "base/text.h"

namespace vq {

std::string ToNarrow(TextView text);
Text FromNarrow(std::string_view bytes);

}  // namespace vq
