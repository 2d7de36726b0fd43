// The Windows registry as the system uses it: roots, the 32-bit and 64-bit views, keys opened
// with an access mask, subkeys enumerated by index, values read into buffers of a given size.
// Status codes are the Windows error codes the callers test.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/text.h"

namespace vq {

// The Windows backend opens CurrentUser below the user's own hive handle (RegOpenCurrentUser).
enum class RegRoot : std::uint32_t {
  ClassesRoot = 0x80000000u,
  CurrentUser = 0x80000001u,
  LocalMachine = 0x80000002u,
  Users = 0x80000003u,
  CurrentConfig = 0x80000005u,
};

namespace reg {
constexpr std::uint32_t kAllAccess = 0xF003F;
constexpr std::uint32_t kRead = 0x20019;
constexpr std::uint32_t kWow64_64Key = 0x100;  // the 64-bit view
constexpr std::uint32_t kWow64_32Key = 0x200;  // the 32-bit view

constexpr std::int32_t kSuccess = 0;
constexpr std::int32_t kFileNotFound = 2;
constexpr std::int32_t kAccessDenied = 5;
constexpr std::int32_t kInvalidParameter = 87;
constexpr std::int32_t kMoreData = 234;
constexpr std::int32_t kNoMoreItems = 259;

constexpr std::uint32_t kSz = 1;
constexpr std::uint32_t kExpandSz = 2;
constexpr std::uint32_t kBinary = 3;
constexpr std::uint32_t kDword = 4;
constexpr std::uint32_t kMultiSz = 7;
constexpr std::uint32_t kQword = 11;
}  // namespace reg

// A value as stored: its type and its raw bytes (texts are UTF-16LE with their terminator).
struct RegValue {
  std::uint32_t type = 0;
  std::string data;
};

class RegistryKey {
 public:
  virtual ~RegistryKey() = default;
  // Name of the subkey at `index` in the registry's order. kMoreData when the name is longer
  // than `maxChars`; kNoMoreItems past the last subkey.
  virtual std::int32_t EnumSubkey(std::uint32_t index, std::size_t maxChars, Text& name) = 0;
  // The key `path` below this one (a subkey's name, or names joined by backslashes), opened
  // with `access`: one step from here instead of a walk from the root. Null (and *status set)
  // when it fails.
  virtual std::unique_ptr<RegistryKey> OpenSubkey(TextView path, std::uint32_t access,
                                                  std::int32_t* status = nullptr) = 0;
  // Value `name` ("" is the key's default value). A value whose data needs more than
  // `bufferBytes` gives kMoreData and no data, as a too small buffer does on Windows.
  virtual std::int32_t QueryValue(TextView name, std::size_t bufferBytes, RegValue& out) = 0;
  // Value `name` as text, the way ReadRegText reads it, into `out` (left as it was on failure).
  // A backend that holds the bytes reads them in place; the default copies them first.
  virtual std::int32_t QueryText(TextView name, std::size_t bufferBytes, Text& out);
  // The values names[0..count) as QueryText reads each, into out[i] (left as it was when that
  // value cannot be read). A backend that holds the values reads them all under one lock.
  virtual void QueryTexts(const TextView* names, std::size_t count, std::size_t bufferBytes, Text* out);
  virtual std::int32_t SetValue(TextView name, std::uint32_t type, const std::string& data) = 0;
  virtual std::int32_t DeleteValue(TextView name) = 0;
};

class Registry {
 public:
  virtual ~Registry() = default;
  // Opens root\path; `access` carries the view flags. Null (and *status set) when it fails.
  virtual std::unique_ptr<RegistryKey> OpenKey(RegRoot root, TextView path, std::uint32_t access,
                                               std::int32_t* status = nullptr) = 0;
  // Opens root\path, creating missing keys.
  virtual std::unique_ptr<RegistryKey> CreateKey(RegRoot root, TextView path, std::uint32_t access,
                                                 std::int32_t* status = nullptr) = 0;
  virtual std::int32_t DeleteKey(RegRoot root, TextView path, std::uint32_t access) = 0;
};

// A text value read the way the callers read it: into a zero-filled buffer of `bufferBytes`
// and up to the first NUL. Empty when the value is missing or does not fit the buffer.
Text ReadRegText(RegistryKey& key, TextView name, std::size_t bufferBytes);

// A stored text value's bytes as ReadRegText reads them: up to the first NUL code unit.
void RegTextFromBytes(std::string_view data, Text& out);

// UTF-16LE bytes of a text with its terminating NUL, as a text value is stored.
std::string RegTextBytes(TextView text);
// The same into `out`, whose room is reused.
void RegTextBytesInto(TextView text, std::string& out);
// The same into RegTextByteCount(text) bytes at `out`.
inline std::size_t RegTextByteCount(TextView text) { return (text.size() + 1) * 2; }
void WriteRegTextBytes(TextView text, char* out);

// The key names of a backslash-separated path; empty names (doubled or outer backslashes) are
// dropped.
std::vector<Text> SplitKeyPath(TextView path);

}  // namespace vq
