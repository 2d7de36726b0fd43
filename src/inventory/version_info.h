// The three readers of an executable's version information and type.
#pragma once

#include <optional>

#include "base/text.h"
#include "platform/executables.h"

namespace vq {

// The version string `name` ("ProductName", "FileVersion", "ProductVersion", "CompanyName"):
// every language and code page of the translation table is asked in order and the last one
// that has the string wins. Empty when the file has none.
Text GetVersionString(TextView path, TextView name);
// The fixed file version as four dotted decimal numbers ("10.0.19041.1"); empty when none.
Text GetNumericFileVersion(TextView path);
// 0 for a 32-bit Windows executable, 1 for a 64-bit one, none for anything else.
std::optional<int> GetExecutableBitness(TextView path);

// The same readers over version information already loaded.
Text VersionStringOf(VersionResource& info, TextView name);
// Several strings at once, the translation table read once: out[i] is the string names[i].
void VersionStringsOf(VersionResource& info, const TextView* names, Text* out, std::size_t count);
Text NumericFileVersionOf(VersionResource& info);
std::optional<int> BitnessOfBinaryType(std::optional<std::uint32_t> type);

}  // namespace vq
