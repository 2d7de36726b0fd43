// Web addresses as the system takes them from outside (settings, service answers, rule files):
// which ones it will open, and how a value goes into one as data.
#pragma once

#include <string_view>

#include "base/text.h"

namespace vq {

// Whether `text` is an http or https address with a host and nothing that could change what
// it does (no spaces or control characters, no user name or password); `base` also refuses a
// query or fragment, since paths are appended to it.
bool IsWebAddress(TextView text, bool base = false);

// The bytes of a value percent-encoded for a query or a form body: everything but letters,
// digits and "-._~" as %XX.
Text PercentEncode(std::string_view bytes);

}  // namespace vq
