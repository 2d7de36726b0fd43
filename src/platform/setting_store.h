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

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

#include "base/text.h"
#include "platform/registry.h"

namespace vq {

// The registry's own bounds, kept by every backend: a change beyond them is refused with
// reg::kInvalidParameter, and a file holding more is not taken in.
namespace store_limits {
constexpr std::size_t kMaxKeyDepth = 512;
constexpr std::size_t kMaxKeyNameLength = 255;
constexpr std::size_t kMaxValueNameLength = 16383;
constexpr std::size_t kMaxValueBytes = 1u << 20;
}  // namespace store_limits

// The store's backing could not be read (not the same as a missing key or value): nothing was
// changed.
constexpr std::int32_t kStoreReadFailed = 1016;

// Whether a key path and a value stay within the bounds above.
bool IsStorableKeyPath(TextView path);
bool IsStorableValue(TextView name, std::size_t bytes);

class SettingStore {
 public:
  virtual ~SettingStore() = default;

  virtual bool KeyExists(TextView path) = 0;
  // Creates the key and any missing parents. *created (when given) tells whether it was new.
  virtual std::int32_t CreateKey(TextView path, bool* created) = 0;
  // The whole value; reg::kFileNotFound when the key or the value is missing, kStoreReadFailed
  // when the backing cannot be read.
  virtual std::int32_t QueryValue(TextView path, TextView name, RegValue& out) = 0;
  // Writes into an existing key; reg::kFileNotFound when the key is missing.
  virtual std::int32_t SetValue(TextView path, TextView name, std::uint32_t type, std::string_view data) = 0;
  virtual std::int32_t DeleteValue(TextView path, TextView name) = 0;
};

// The backend of this build (platform/win32 or platform/linux).
SettingStore& NativeSettingStore();

// A store of its own in one file (Linux: the format of the user's store, platform/linux/
// setting_store_file.h). Null on Windows, whose only store is the registry's.
std::unique_ptr<SettingStore> OpenSettingStoreFile(const std::filesystem::path& file);

}  // namespace vq
