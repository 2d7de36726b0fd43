// The machine a check scans, as platform services. Windows: this machine (a prefix named is a
// usage error). Linux: a Wine prefix (`prefix`, else $WINEPREFIX, else ~/.wine).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace vq {

class Machine {
 public:
  virtual ~Machine() = default;
  // `base` with the machine's registry, files, executables and OS facts.
  virtual Platform Services(const Platform& base) = 0;
};

// Null, with one clear message in `error`, when the machine cannot be read; `usage` tells
// whether the caller was at fault (a prefix named where there are none).
std::unique_ptr<Machine> OpenMachine(const std::string& prefix, std::string& error, bool& usage);

// The prefix a command works on when none is named: Linux: $WINEPREFIX, else ~/.wine; empty on
// Windows, whose machine is this one.
std::filesystem::path DefaultMachinePrefix();

// Who made a Wine prefix, by the place it was found in.
enum class MachineKind { Wine, Winetricks, Proton, Bottles, Lutris, PlayOnLinux };
// "Wine", "winetricks", "Proton", "Bottles", "Lutris", "PlayOnLinux".
const char* MachineKindName(MachineKind kind);

// One machine of the user's as discovery found it.
struct MachineLocation {
  MachineKind kind = MachineKind::Wine;
  // Unique among the machines found, and what a command takes for the machine: "wine",
  // "winetricks:office", "proton:1245620", "bottles:Gaming", "lutris:some-game", "playonlinux:Office".
  std::string name;
  std::string title;  // its program's name for it where that tells more (a game's name); may be empty
  std::filesystem::path prefix;
  // Why it is no whole prefix ("no user.reg"); empty when it holds system.reg, user.reg and drive_c.
  std::string problem;
};

// Linux: every Wine prefix under the usual places of the user's home (platform/linux/
// wine_prefixes.h). Windows: none: the machine is the one the program runs on.
std::vector<MachineLocation> FindMachines();

}  // namespace vq
