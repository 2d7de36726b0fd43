/*
 * Describes one machine by scanning its registry under its own services, or returns early with the
 * reason in `problem`.
 */
#include "shell/machine_list.h"

#include "inventory/inventory_scan.h"
#include "inventory/os_identification.h"
#include "shell/machine_data.h"

namespace vq {

MachineFacts DescribeMachine(const MachineLocation& where, const std::filesystem::path& userDataFolder) {
  MachineFacts facts;
  facts.where = where;
  facts.dataFolder = MachineDataFolder(userDataFolder, where.prefix);
  facts.problem = where.problem;
  if (!facts.problem.empty()) return facts;
  bool usage = false;
  auto machine = OpenMachine(where.prefix.string(), facts.problem, usage);
  if (!machine) return facts;
  // The reads below work on the current platform, so this comes first. The bitness filled in next
  // must be known before the uninstall entries are read.
  ScopedPlatform scope(machine->Services(CurrentPlatform()));
  facts.windows = GetOsBitnessAndName(facts.bitness);
  InventoryScan scan;
  ReadUninstallEntries(scan, facts.bitness);
  FilterUninstallEntries(scan);
  facts.programs = static_cast<int>(scan.entries.size());
  return facts;
}

}  // namespace vq
