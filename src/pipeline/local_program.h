// One installed program as the inventory scan found it: what the scan hands to matching, the
// inventory file and the check's later stages.
#pragma once

#include "base/text.h"

namespace vq {

// One installed program as the scan found it.
struct LocalProgram {
  Text RegPath;
  Text RegKeyName;
  Text DisplayName;
  Text DisplayVersion;
  Text Publisher;
  Text DisplayIcon;
  Text UninstallString;
  Text FileVersion;
  Text ShortcutPath;
  Text ReserveExePath;
  Text ExeFullPath;
  Text ExeFileVersion;
  Text ExeFileVersionByDigits;
  Text ProductVersion;
  Text ProductName;
  Text CompanyName;
  int Bitness = -1;
  int NativeView = 0;
  int ShortcutFolder = 0;  // 0 when no shortcut matched
};

}  // namespace vq
