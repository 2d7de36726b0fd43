// The store one machine's checks see where the user has several machines: the values that hold
// the outcome of that machine's checks and the view of its results (the key "\\Velquist" but the
// service's addresses) in a store of the machine's own, every other value (the service address, the language, the close
// action, the first-run marker, the catalogue's version) in the user's store.
#pragma once

#include <span>

#include "platform/setting_store.h"
#include "settings/settings_keys.h"

namespace vq::settings {

// The values of a machine.
std::span<const Setting* const> MachineSettings();

// A value of the machine, by its key path from the store's top ("Velquist", with or without
// the leading backslash) and its name, both without regard to case.
bool BelongsToMachine(TextView path, TextView name);

class MachineSettingStore final : public SettingStore {
 public:
  MachineSettingStore(SettingStore& user, SettingStore& machine) : user_(user), machine_(machine) {}

  bool KeyExists(TextView path) override;
  std::int32_t CreateKey(TextView path, bool* created) override;
  std::int32_t QueryValue(TextView path, TextView name, RegValue& out) override;
  std::int32_t SetValue(TextView path, TextView name, std::uint32_t type, std::string_view data) override;
  std::int32_t DeleteValue(TextView path, TextView name) override;

 private:
  SettingStore& user_;
  SettingStore& machine_;
};

}  // namespace vq::settings
