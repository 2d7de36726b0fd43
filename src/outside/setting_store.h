// The configuration store as the system calls it: a registry-like tree of keys holding named,
// typed values, reached through short-lived key handles. Every operation returns a status,
// 0 for success; a null key makes every operation fail without effect.
//
// The tree lives in the installed platform's SettingStore (platform/setting_store.h); without
// one, opening fails and so does everything after it.
//
// Every use is: OpenKey; on failure CreateKey; one or more QueryValue, SetValue or
// DeleteValue; CloseKey. `StoreKeyUse` below does exactly that.
#pragma once

#include <cstdint>
#include <optional>

#include "base/text.h"

namespace vq {

struct StoreKeyHandle;
using StoreKey = StoreKeyHandle*;

namespace store {
constexpr std::uint32_t kCurrentUser = 0x80000001u;  // the only root
constexpr std::uint32_t kFullAccess = 0xF003F;

constexpr std::uint32_t kText = 1;      // UTF-16LE with its NUL, (length + 1) x 2 bytes
constexpr std::uint32_t kNumber32 = 4;  // 4 bytes, little-endian
constexpr std::uint32_t kNumber64 = 11;  // 8 bytes, little-endian

constexpr std::int32_t kSuccess = 0;
constexpr std::int32_t kNotFound = 2;
constexpr std::int32_t kInvalidHandle = 6;
constexpr std::int32_t kInvalidParameter = 87;
constexpr std::int32_t kMoreData = 234;

constexpr std::uint32_t kCreatedNewKey = 1;
constexpr std::uint32_t kOpenedExistingKey = 2;

// The value at the store's top ("\\") that overrides CXCIsSeparate: type 4, not 0 = separate.
constexpr char16_t kSeparateValue[] = u"Separate";
}  // namespace store

// `subkey` is a path from the store's top beginning with a backslash ("\\Velquist"; "\\" is the
// top). `options` and `access` are accepted as the callers pass them (0 and full access).
std::int32_t OpenKey(std::uint32_t root, TextView subkey, std::uint32_t options, std::uint32_t access, StoreKey* key);
// Opens the key, creating it and its parents when missing.
std::int32_t CreateKey(std::uint32_t root, TextView subkey, StoreKey* key);
std::int32_t CreateKeyEx(std::uint32_t root, TextView subkey, std::uint32_t reserved, const char16_t* keyClass,
                         std::uint32_t options, std::uint32_t access, const void* security, StoreKey* key,
                         std::uint32_t* disposition);

// Reads a value into `buffer` of *size bytes. On success *size is the value's size and *type
// its type (both pointers may be null when the caller has no use for them). With a null
// buffer only the size is asked for: the status alone then tells whether the value exists.
// A buffer smaller than the value gives kMoreData and the needed size, and is left untouched.
std::int32_t QueryValue(StoreKey key, TextView name, std::uint32_t reserved, std::uint32_t* type, void* buffer,
                        std::uint32_t* size);
std::int32_t SetValue(StoreKey key, TextView name, std::uint32_t reserved, std::uint32_t type, const void* data,
                      std::uint32_t size);
std::int32_t DeleteValue(StoreKey key, TextView name);
// Frees the handle; does nothing for a null key.
std::int32_t CloseKey(StoreKey key);

// 1 when the program is installed as a product of its own, which is what this build is; the
// top's value "Separate" (type 4) may say otherwise.
int CXCIsSeparate();

// One use of a key: OpenKey, CreateKey when that fails, CloseKey at the end of the scope.
// With `createEx` the key is opened by CreateKeyEx alone, as "\\Settings" is.
class StoreKeyUse {
 public:
  explicit StoreKeyUse(TextView subkey, bool createEx = false);
  ~StoreKeyUse();
  StoreKeyUse(const StoreKeyUse&) = delete;
  StoreKeyUse& operator=(const StoreKeyUse&) = delete;

  StoreKey get() const { return key_; }

 private:
  StoreKey key_ = nullptr;
};

// Reads as the callers do: the text into a zero-filled buffer of `bufferBytes`, up to the first
// NUL; a number into a zero-filled 4- or 8-byte buffer. Missing (nullopt) when the query fails,
// which includes a value larger than the buffer.
std::optional<Text> QueryText(StoreKey key, TextView name, std::uint32_t bufferBytes = 1000);
std::optional<std::uint32_t> QueryNumber32(StoreKey key, TextView name);
std::optional<std::uint64_t> QueryNumber64(StoreKey key, TextView name);
// Whether the value exists, whatever its type and size.
bool QueryPresence(StoreKey key, TextView name);

std::int32_t SetText(StoreKey key, TextView name, TextView text);
std::int32_t SetNumber32(StoreKey key, TextView name, std::uint32_t value);
std::int32_t SetNumber64(StoreKey key, TextView name, std::uint64_t value);

}  // namespace vq
