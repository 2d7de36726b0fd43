#include "inventory/version_info.h"

#include "base/utf.h"
#include "platform/byte_reader.h"
#include "platform/platform.h"

namespace vq {
namespace {

// The decimal digits of `value` at `out`; returns the end.
char16_t* PutDecimal(char16_t* out, std::uint32_t value) {
  char16_t digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value);
  while (n) *out++ = digits[--n];
  return out;
}

}  // namespace

void VersionStringsOf(VersionResource& info, const TextView* names, Text* out, std::size_t count) {
  for (std::size_t n = 0; n < count; ++n) out[n].clear();
  if (info.QueryTranslatedTexts(names, out, count)) return;
  const auto translation = info.QueryBinary(u"\\VarFileInfo\\Translation");
  if (!translation) return;
  for (std::size_t at = 0; at + 4 <= translation->size(); at += 4) {
    std::uint16_t language = 0, codePage = 0;
    bytes::U16At(*translation, at, language);
    bytes::U16At(*translation, at + 2, codePage);
    // "\\StringFileInfo\\" and eight hex digits, made in place.
    constexpr TextView kPrefix = u"\\StringFileInfo\\";
    char16_t table[kPrefix.size() + 8];
    kPrefix.copy(table, kPrefix.size());
    constexpr char16_t kDigits[] = u"0123456789abcdef";
    const std::uint32_t pair = static_cast<std::uint32_t>(language) << 16 | codePage;
    for (std::size_t d = 0; d < 8; ++d) table[kPrefix.size() + d] = kDigits[(pair >> (28 - 4 * d)) & 0xF];
    // Each pair that has the string replaces it: the last one wins.
    info.QueryTexts(TextView(table, kPrefix.size() + 8), names, out, count);
  }
}

Text VersionStringOf(VersionResource& info, TextView name) {
  Text result;
  VersionStringsOf(info, &name, &result, 1);
  return result;
}

Text NumericFileVersionOf(VersionResource& info) {
  std::uint32_t most = 0, least = 0;
  if (!info.QueryFileVersion(most, least)) return {};
  // Made in place and copied once: digit by digit, the text would grow past its inline room.
  char16_t text[4 * 5 + 3];
  char16_t* end = text;
  for (const std::uint32_t part : {most >> 16, most & 0xFFFF, least >> 16, least & 0xFFFF}) {
    if (end != text) *end++ = u'.';
    end = PutDecimal(end, part);
  }
  return Text(text, end);
}

std::optional<int> BitnessOfBinaryType(std::optional<std::uint32_t> type) {
  // An empty optional equals neither constant, so an unknown type falls through to none.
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
