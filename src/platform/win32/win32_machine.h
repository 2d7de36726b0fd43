// The machine the program runs on, as platform services: the registry, its files, executables
// and shortcuts, and the OS facts, each through the system's own calls.
#pragma once

#include "platform/platform.h"

namespace vq {

// `base` with the registry, files, executables and OS facts of this machine.
Platform Win32MachineServices(Platform base);

Registry& NativeRegistry();
MachineFiles& NativeMachineFiles();
Executables& NativeExecutables();
OsInfo& NativeOsInfo();

}  // namespace vq
