// The data of one machine where the user has several (the Wine prefixes of a Linux desktop): a
// data folder of its own for its results, hidden versions and inventory file, a store of its own
// for the outcome of its checks and the view of its results (settings/machine_setting_store.h),
// and an identity of its own at the update service. What the machines share stays the user's:
// the catalogue, the rule file, the lock of the data and every other setting.
//
// Below the user's data folder (Linux: $XDG_CONFIG_HOME/Tessevant/Velquist):
//   WebUpdate/WebUpdate.xml  data/rule.ini  Velquist.lock         shared by the machines
//   machines/<name>-<8 hex digits>/XMLTEST.xml, XMLTESTAll.xml,    one folder per machine
//       LocalSoftwareInfo.xml, SettingStore.reg
#pragma once

#include <filesystem>
#include <memory>

#include "platform/platform.h"

namespace vq {

// The data folder of the machine at `prefix`: named after the prefix's folder (for Proton's
// "pfx", the game's number before it) and a digest of the prefix's real path, so that two
// prefixes never share one and a prefix keeps its own however it is reached.
std::filesystem::path MachineDataFolder(const std::filesystem::path& userDataFolder, const std::filesystem::path& prefix);

class MachineData {
 public:
  // `user`: the services whose data folder and store are the user's.
  MachineData(const Platform& user, const std::filesystem::path& prefix);
  ~MachineData();
  MachineData(const MachineData&) = delete;
  MachineData& operator=(const MachineData&) = delete;

  // `platform` with this machine's data folder, store and network identity.
  Platform Services(Platform platform) const;
  const std::filesystem::path& folder() const { return folder_; }

  class Parts;

 private:
  std::filesystem::path folder_;
  std::unique_ptr<Parts> parts_;
};

// What was written before each machine had data of its own (the result files and the inventory
// file at the top of the data folder, the outcome values in the user's store) becomes the data of
// the machine at `prefix`, the one the commands use when none is named. Only while there is no
// machines/ folder yet; true when anything was taken over.
bool AdoptSingleMachineData(const Platform& user, const std::filesystem::path& prefix);

}  // namespace vq
