// The Windows setting store: the current user's registry below a base key.
#pragma once

#include <memory>
#include <string>

#include "platform/setting_store.h"

namespace vq {

// The native store uses "Software\Tessevant\SettingStore"; tests pass a base of their own.
std::unique_ptr<SettingStore> OpenRegistrySettingStore(std::wstring baseKey);

}  // namespace vq
