/*
 * On Windows there is just one machine to work on, the running one, so its services come straight
 * from Win32MachineServices. Naming a prefix is a usage error, and the search for other machines
 * finds none.
 */
#include "platform/machine.h"
#include "platform/win32/win32_machine.h"

namespace vq {
namespace {

class ThisMachine final : public Machine {
 public:
  Platform Services(const Platform& base) override { return Win32MachineServices(base); }
};

}  // namespace

std::unique_ptr<Machine> OpenMachine(const std::string& prefix, std::string& error, bool& usage) {
  usage = !prefix.empty();
  if (usage) {
    error = "--machine names a Wine prefix; on Windows the machine is this one";
    return nullptr;
  }
  return std::make_unique<ThisMachine>();
}

std::filesystem::path DefaultMachinePrefix() { return {}; }

std::vector<MachineLocation> FindMachines() { return {}; }

}  // namespace vq
