#include "settings/settings_keys.h"

#include "outside/setting_store.h"
#include "platform/registry.h"

namespace vq {
namespace settings {

std::optional<std::uint32_t> ReadNumber32(const Setting& setting) {
  StoreKeyUse key(setting.key, setting.createEx);
  return QueryNumber32(key.get(), setting.name);
}

std::optional<std::uint64_t> ReadNumber64(const Setting& setting) {
  StoreKeyUse key(setting.key, setting.createEx);
  return QueryNumber64(key.get(), setting.name);
}

std::optional<Text> ReadText(const Setting& setting) {
  StoreKeyUse key(setting.key, setting.createEx);
  return QueryText(key.get(), setting.name, setting.bufferBytes);
}

bool IsPresent(const Setting& setting) {
  StoreKeyUse key(setting.key, setting.createEx);
  return QueryPresence(key.get(), setting.name);
}

bool WriteNumber32(const Setting& setting, std::uint32_t value) {
  StoreKeyUse key(setting.key, setting.createEx);
  return SetNumber32(key.get(), setting.name, value) == store::kSuccess;
}

bool WriteNumber64(const Setting& setting, std::uint64_t value) {
  StoreKeyUse key(setting.key, setting.createEx);
  return SetNumber64(key.get(), setting.name, value) == store::kSuccess;
}

bool WriteText(const Setting& setting, TextView text) {
  StoreKeyUse key(setting.key, setting.createEx);
  return SetText(key.get(), setting.name, text) == store::kSuccess;
}

bool WritePresence(const Setting& setting) {
  StoreKeyUse key(setting.key, setting.createEx);
  const std::string data = RegTextBytes(kOnlyShowUpdate);
  return SetValue(key.get(), setting.name, 0, store::kNumber32, data.data(), static_cast<std::uint32_t>(data.size())) ==
         store::kSuccess;
}

bool Remove(const Setting& setting) {
  StoreKeyUse key(setting.key, setting.createEx);
  return DeleteValue(key.get(), setting.name) == store::kSuccess;
}


}  // namespace settings

bool IsBetaHiddenStored() { return settings::IsPresent(settings::kIsShowBeta); }

void StoreBetaHidden() { settings::WritePresence(settings::kIsShowBeta); }

void ClearBetaHidden() { settings::Remove(settings::kIsShowBeta); }

bool WritePendingCounts(std::int32_t stableCount, std::int32_t betaCount, const std::function<void()>& refresh) {
  StoreKeyUse key(settings::kVelquistKey);
  // Counts are stored as the 32-bit pattern of the number, as a DWORD write of an int would.
  if (SetNumber32(key.get(), settings::kNeedUpdateCount.name, static_cast<std::uint32_t>(stableCount)) !=
      store::kSuccess)
    return false;
  if (SetNumber32(key.get(), settings::kNeedUpdateBetaCount.name, static_cast<std::uint32_t>(betaCount)) !=
      store::kSuccess)
    return false;
  if (refresh) refresh();
  return true;
}

namespace {

Text StoredWebAddress(const settings::Setting& setting, bool base) {
  const auto stored = settings::ReadText(setting);
  if (stored && settings::IsWebAddress(*stored, base)) return *stored;
  return Text(setting.defaultText);
}

}  // namespace

Text ServiceBaseUrl() {
  Text url = StoredWebAddress(settings::kServiceUrl, true);
  if (url.back() != u'/') url += u'/';
  return url;
}

Text DownloadSiteUrl() { return StoredWebAddress(settings::kDownloadSiteUrl, false); }

}  // namespace vq
