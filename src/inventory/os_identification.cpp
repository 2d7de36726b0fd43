/*
 * Derives a bitness text and a Windows name from the processor architecture, the version record
 * and the version numbers. The name is picked by major and minor number, with the product type
 * separating workstation from server where both share the numbers. The bitness is written before
 * the version numbers are asked for, so a failure there leaves it set while the name comes back
 * empty.
 */
#include "inventory/os_identification.h"

#include "base/utf.h"
#include "platform/platform.h"

namespace vq {
namespace {

constexpr std::uint8_t kWorkstation = 1;

Text NameOf(std::uint32_t major, std::uint32_t minor, const OsVersionInfo& version, int architecture, OsInfo& os) {
  const bool workstation = version.productType == kWorkstation;
  switch (major) {
    case 4:
      if (minor == 0) {
        if (version.platformId == 2) return u"Windows NT 4.0";
        if (version.platformId == 1) return u"Windows 95";
        return {};
      }
      if (minor == 10) return u"Windows 98";
      if (minor == 90) return u"Windows Me";
      return {};
    case 5:
      if (minor == 0) return workstation ? u"Windows 2000" : u"Windows Server 2000";
      if (minor == 1) return u"Windows XP";
      if (minor == 2) {
        if (workstation && architecture == processor_architecture::kAmd64) return u"Windows XP Professional X64 Edition";
        // Reached by servers and by 5.2 workstations that are not x64; the metric is queried
        // nowhere else.
        return os.ServerR2Metric() != 0 ? u"Windows Server 2003 R2" : u"Windows Server 2003";
      }
      return {};
    case 6:
      switch (minor) {
        case 0: return workstation ? u"Windows Vista" : u"Windows Server 2008";
        case 1: return workstation ? u"Windows 7" : u"Windows Server 2008R2";
        case 2: return workstation ? u"Windows 8" : u"Windows Server 2012";
        case 3: return workstation ? u"Windows 8.1" : u"Windows Server 2012R2";
        default: return {};
      }
    default:
      // Major numbers outside 4 to 6 end here, so 10.0 gives "Windows unknown", while an unlisted
      // minor such as 6.4 gives an empty name.
      return u"Windows unknown";
  }
}

}  // namespace

Text GetOsBitnessAndName(Text& bitness) {
  OsInfo& os = *CurrentPlatform().os;
  const int architecture = os.NativeProcessorArchitecture();
  const auto version = os.QueryVersionEx();
  if (!version) return {};
  const bool wide = architecture == processor_architecture::kAmd64 || architecture == processor_architecture::kIa64;
  bitness = wide ? u"64bit" : u"32bit";
  const auto numbers = os.GetNtVersionNumbers();
  if (!numbers) return {};
  return NameOf(numbers->major, numbers->minor, *version, architecture, os);
}

std::string GetOsBitnessAndName(std::string& bitness) {
  // The passed text is converted too, because the wide form leaves it unchanged when the version
  // query fails.
  Text wide = Utf8ToUtf16(bitness);
  const Text name = GetOsBitnessAndName(wide);
  bitness = Utf16ToUtf8(wide);
  return Utf16ToUtf8(name);
}

}  // namespace vq
