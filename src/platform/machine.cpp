/*
 * Gives the display text for a MachineKind; Wine, like a value outside the enum, leaves the switch
 * and gives "Wine".
 */
#include "platform/machine.h"

namespace vq {

const char* MachineKindName(MachineKind kind) {
  switch (kind) {
    case MachineKind::Winetricks: return "winetricks";
    case MachineKind::Proton: return "Proton";
    case MachineKind::Bottles: return "Bottles";
    case MachineKind::Lutris: return "Lutris";
    case MachineKind::PlayOnLinux: return "PlayOnLinux";
    case MachineKind::Wine: break;
  }
  return "Wine";
}

}  // namespace vq
