#include "inventory/version_info.h"

#include <cstdio>

#include "base/utf.h"
#include "platform/byte_reader.h"
#include "platform/platform.h"

namespace vq {

void VersionStringsOf(VersionResource& info, const TextView* names, Text* out, std::size_t count) {
  for (std::size_t n = 0; n < count; ++n) out[n].clear();
  const auto translation = info.QueryBinary(u"\\VarFileInfo\\Translation");
  if (!translation) return;
  for (std::size_t at = 0; at + 4 <= translation->size(); at += 4) {
    std::uint16_t language = 0, codePage = 0;
    bytes::U16At(*translation, at, language);
    bytes::U16At(*translation, at + 2, codePage);
    char key[32];
    std::snprintf(key, sizeof key, "\\StringFileInfo\\%04x%04x\\", language, codePage);
    const Text table = Utf8ToUtf16(key);
    // Each pair that has the string replaces it: the last one wins.
    for (std::size_t n = 0; n < count; ++n)
      if (auto value = info.QueryText(table + Text(names[n]))) out[n] = std::move(*value);
  }
}

Text VersionStringOf(VersionResource& info, TextView name) {
  Text result;
  VersionStringsOf(info, &name, &result, 1);
  return result;
}

Text NumericFileVersionOf(VersionResource& info) {
  const auto fixed = info.QueryBinary(u"\\");
  std::uint32_t most = 0, least = 0;
  // dwFileVersionMS and dwFileVersionLS follow the signature and the structure version.
  if (!fixed || !bytes::U32At(*fixed, 8, most) || !bytes::U32At(*fixed, 12, least)) return {};
  char text[64];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", static_cast<int>(most >> 16), static_cast<int>(most & 0xFFFF),
                static_cast<int>(least >> 16), static_cast<int>(least & 0xFFFF));
  return Utf8ToUtf16(text);
}

std::optional<int> BitnessOfBinaryType(std::optional<std::uint32_t> type) {
  if (type == binary_type::k32Bit) return 0;
  if (type == binary_type::k64Bit) return 1;
  return std::nullopt;
}

Text GetVersionString(TextView path, TextView name) {
  auto info = CurrentPlatform().executables->LoadVersionInfo(path);
  return info ? VersionStringOf(*info, name) : Text();
}

Text GetNumericFileVersion(TextView path) {
  auto info = CurrentPlatform().executables->LoadVersionInfo(path);
  return info ? NumericFileVersionOf(*info) : Text();
}

std::optional<int> GetExecutableBitness(TextView path) {
  return BitnessOfBinaryType(CurrentPlatform().executables->QueryBinaryType(path));
}

}  // namespace vq
