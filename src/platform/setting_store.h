// The tree behind the configuration store: keys holding named, typed values, each kept as its
// type code and raw bytes. The store's operations (outside/setting_store.h) add handles and
// buffers on top; a backend only keeps the tree.
//
// Paths are relative to the store's top: key names joined by a backslash, without a leading
// or trailing one; "" is the top itself. Key and value names compare without regard to case,
// and keep the case they were first written with.
//
// Backends: Windows: the registry below HKEY_CURRENT_USER\Software\Tessevant\SettingStore.
// Linux: one text file, $XDG_CONFIG_HOME/Tessevant/SettingStore.reg (default ~/.config/...),
// replaced atomically under an advisory lock, so that several processes can share it.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/text.h"
#include "platform/registry.h"

namespace vq {

class SettingStore {
 public:
  virtual ~SettingStore() = default;

  virtual bool KeyExists(TextView path) = 0;
  // Creates the key and any missing parents. *created (when given) tells whether it was new.
  virtual std::int32_t CreateKey(TextView path, bool* created) = 0;
  // The whole value; reg::kFileNotFound when the key or the value is missing.
  virtual std::int32_t QueryValue(TextView path, TextView name, RegValue& out) = 0;
  // Writes into an existing key; reg::kFileNotFound when the key is missing.
  virtual std::int32_t SetValue(TextView path, TextView name, std::uint32_t type, std::string_view data) = 0;
  virtual std::int32_t DeleteValue(TextView path, TextView name) = 0;
};

// The backend of this build (platform/win32 or platform/linux).
SettingStore& NativeSettingStore();

}  // namespace vq
