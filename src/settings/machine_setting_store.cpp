#include "settings/machine_setting_store.h"

#include "settings/settings_keys.h"

namespace vq::settings {
namespace {

TextView WithoutBackslashes(TextView path) {
  while (!path.empty() && path.front() == u'\\') path.remove_prefix(1);
  while (!path.empty() && path.back() == u'\\') path.remove_suffix(1);
  return path;
}

// Every value of the key "\\Velquist" but the service's addresses, which are the user's choice.
constexpr const Setting* kMachineSettings[] = {&kNeedUpdateCount, &kNeedUpdateBetaCount, &kVelquistUrl,
                                               &kNeedUpdateTime,  &kIsFirst,             &kIsShowBeta,
                                               &kUserFlagId,      &kCheckProblem};

}  // namespace

std::span<const Setting* const> MachineSettings() { return kMachineSettings; }

bool BelongsToMachine(TextView path, TextView name) {
  path = WithoutBackslashes(path);
  for (const Setting* setting : kMachineSettings)
    if (EqualsNoCase(setting->name, name) && EqualsNoCase(WithoutBackslashes(setting->key), path)) return true;
  return false;
}

// Keys are made in the user's store, where the store's users look for them; a machine's value
// makes its key in the machine's store when it is first written.
bool MachineSettingStore::KeyExists(TextView path) { return user_.KeyExists(path) || machine_.KeyExists(path); }

std::int32_t MachineSettingStore::CreateKey(TextView path, bool* created) { return user_.CreateKey(path, created); }

std::int32_t MachineSettingStore::QueryValue(TextView path, TextView name, RegValue& out) {
  return (BelongsToMachine(path, name) ? machine_ : user_).QueryValue(path, name, out);
}

std::int32_t MachineSettingStore::SetValue(TextView path, TextView name, std::uint32_t type, std::string_view data) {
  if (!BelongsToMachine(path, name)) return user_.SetValue(path, name, type, data);
  if (!user_.KeyExists(path) && !machine_.KeyExists(path)) return reg::kFileNotFound;  // as a single store answers
  if (!machine_.KeyExists(path))
    if (const std::int32_t status = machine_.CreateKey(path, nullptr); status != reg::kSuccess) return status;
  return machine_.SetValue(path, name, type, data);
}

std::int32_t MachineSettingStore::DeleteValue(TextView path, TextView name) {
  return (BelongsToMachine(path, name) ? machine_ : user_).DeleteValue(path, name);
}

}  // namespace vq::settings
