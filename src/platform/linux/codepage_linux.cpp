// Linux has no ANSI code page: the narrow form is UTF-8, which loses nothing.
#include "base/utf.h"
#include "platform/codepage.h"

namespace vq {

std::string ToNarrow(TextView text) { return Utf16ToUtf8(text); }
Text FromNarrow(std::string_view bytes) { return Utf8ToUtf16(bytes); }

}  // namespace vq
