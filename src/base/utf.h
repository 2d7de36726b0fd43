// Lossless conversions between the UTF-16 text type and UTF-8 bytes.
#pragma once

#include <string>
#include <string_view>

#include "base/text.h"

namespace vq {

// Malformed sequences become U+FFFD, one per offending byte.
Text Utf8ToUtf16(std::string_view bytes);
// Utf8ToUtf16 appended to `out`, with no text of its own in between.
void AppendUtf8ToUtf16(Text& out, std::string_view bytes);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(TextView text);
// One code point (at most U+10FFFF) appended as UTF-8.
void AppendUtf8(std::string& out, char32_t cp);

// Shorthand for program literals and test data written in UTF-8.
inline Text U(std::string_view utf8) { return Utf8ToUtf16(utf8); }

}  // namespace vq
