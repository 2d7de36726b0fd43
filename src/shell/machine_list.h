// What the machines command tells of each machine found: its Windows version, bitness and how
// many programs it holds, or why it cannot be read.
#pragma once

#include <filesystem>
#include <string>

#include "base/text.h"
#include "platform/machine.h"

namespace vq {

struct MachineFacts {
  MachineLocation where;
  std::string problem;  // why it cannot be read; empty when it can
  Text windows;         // "Windows 10"; empty when the machine does not tell
  Text bitness;         // "64bit" or "32bit"
  int programs = -1;    // the installed programs a scan lists; -1 when unreadable
  std::filesystem::path dataFolder;
};

// Reads the machine's registry (no shortcut or executable search). The installed platform
// stays as it was.
MachineFacts DescribeMachine(const MachineLocation& where, const std::filesystem::path& userDataFolder);

}  // namespace vq
