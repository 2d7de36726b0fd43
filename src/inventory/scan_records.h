// The records of the inventory scan: the uninstall entries as read and the shortcuts found. The
// installed programs it hands to the rest of the system are LocalProgram records.
#pragma once

#include <vector>

#include "base/text.h"
#include "pipeline/local_program.h"

namespace vq {

// One uninstall subkey as read from the registry.
struct UninstallEntry {
  Text RegPath;
  Text RegKeyName;
  Text DisplayName;
  Text DisplayVersion;
  Text Publisher;
  Text DisplayIcon;
  Text UninstallString;
  int Bitness = -1;  // -1 not determined, 0 32-bit, 1 64-bit
  int NativeView = 0;  // 1 when read through the 64-bit registry view
};

// One shortcut file found below the Start Menu and Desktop folders.
struct ShortcutRecord {
  Text fileName;
  Text shortcutPath;
  Text targetPath;
  Text fileVersion;
  Text numericVersion;
  Text productVersion;
  Text productName;
  Text companyName;
  int bitness = 0;
  int folder = 0;  // shell folder number of the root it was found in
};

}  // namespace vq
