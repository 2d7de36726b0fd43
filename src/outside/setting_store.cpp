/*
 * Carries out the registry-like calls on top of the platform's SettingStore. Opening and creating
 * share one routine, which turns a root and subkey into a heap-allocated handle pairing the store
 * with a trimmed path. The value calls check their arguments and pass that path on to the store.
 * The text and number helpers go through QueryValue and SetValue, so the null-key and buffer-size
 * rules hold for them too. A handle that was obtained must be given to CloseKey once, which
 * StoreKeyUse does at the end of its scope.
 */
#include "outside/setting_store.h"

#include <array>
#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "platform/registry.h"

namespace vq {

// Allocated by Open and deleted by CloseKey. The store is pointed to, not owned, so it must
// outlive the handle.
struct StoreKeyHandle {
  SettingStore* tree;
  Text path;  // from the top, without outer backslashes
};

namespace {

// "\\Velquist\\" -> "Velquist"; "\\" -> "" (the top).
Text TreePath(TextView subkey) {
  // Inner backslashes stay: "\\A\\B\\" becomes "A\\B". An empty subkey means the top, just as "\\"
  // does.
  std::size_t begin = 0;
  std::size_t end = subkey.size();
  while (begin < end && subkey[begin] == u'\\') ++begin;
  while (end > begin && subkey[end - 1] == u'\\') --end;
  return Text(subkey.substr(begin, end - begin));
}

std::int32_t Open(std::uint32_t root, TextView subkey, bool create, StoreKey* key, std::uint32_t* disposition) {
  // Past this check the caller's handle is nulled at once, so a failure further down leaves null
  // there and not a stale pointer.
  if (!key) return store::kInvalidParameter;
  *key = nullptr;
  if (root != store::kCurrentUser) return store::kInvalidParameter;
  SettingStore* tree = CurrentPlatform().settingStore;
  if (!tree) return store::kNotFound;
  Text path = TreePath(subkey);
  bool created = false;
  if (create) {
    if (const std::int32_t status = tree->CreateKey(path, &created); status != store::kSuccess) return status;
  } else if (!tree->KeyExists(path)) {
    return store::kNotFound;
  }
  // Written only on success; a caller must not read it after a failed status.
  if (disposition) *disposition = created ? store::kCreatedNewKey : store::kOpenedExistingKey;
  *key = new StoreKeyHandle{tree, std::move(path)};
  return store::kSuccess;
}

}  // namespace

// `options` and `access` have no influence: a handle can read and write whatever access was asked
// for.
std::int32_t OpenKey(std::uint32_t root, TextView subkey, std::uint32_t options, std::uint32_t access, StoreKey* key) {
  return Open(root, subkey, false, key, nullptr);
}

std::int32_t CreateKey(std::uint32_t root, TextView subkey, StoreKey* key) {
  return Open(root, subkey, true, key, nullptr);
}

std::int32_t CreateKeyEx(std::uint32_t root, TextView subkey, std::uint32_t reserved, const char16_t* keyClass,
                         std::uint32_t options, std::uint32_t access, const void* security, StoreKey* key,
                         std::uint32_t* disposition) {
  if (reserved != 0) {
    // Open would null the handle, but it is not reached on this path.
    if (key) *key = nullptr;
    return store::kInvalidParameter;
  }
  return Open(root, subkey, true, key, disposition);
}

std::int32_t QueryValue(StoreKey key, TextView name, std::uint32_t reserved, std::uint32_t* type, void* buffer,
                        std::uint32_t* size) {
  if (!key) return store::kInvalidHandle;
  // A buffer without a size is refused because its capacity would be unknown. A size without a
  // buffer is a valid question for the length.
  if (reserved != 0 || (buffer && !size)) return store::kInvalidParameter;
  RegValue value;
  if (const std::int32_t status = key->tree->QueryValue(key->path, name, value); status != store::kSuccess)
    return status;
  const auto needed = static_cast<std::uint32_t>(value.data.size());
  // Compared before copying, so a short buffer is not partly filled. `type` is not set on this
  // path.
  if (buffer && *size < needed) {
    *size = needed;
    return store::kMoreData;
  }
  if (buffer && needed) std::memcpy(buffer, value.data.data(), needed);
  // `*size` is capacity on the way in and length on the way out, so a caller that reuses the
  // variable must reset it before the next read.
  if (size) *size = needed;
  if (type) *type = value.type;
  return store::kSuccess;
}

std::int32_t SetValue(StoreKey key, TextView name, std::uint32_t reserved, std::uint32_t type, const void* data,
                      std::uint32_t size) {
  if (!key) return store::kInvalidHandle;
  if (reserved != 0 || (size && !data)) return store::kInvalidParameter;
  // A null pointer with size 0 stores an empty value. The explicit length keeps zero bytes inside
  // the data.
  const std::string_view bytes(static_cast<const char*>(data), data ? size : 0);
  return key->tree->SetValue(key->path, name, type, bytes);
}

std::int32_t DeleteValue(StoreKey key, TextView name) {
  if (!key) return store::kInvalidHandle;
  return key->tree->DeleteValue(key->path, name);
}

std::int32_t CloseKey(StoreKey key) {
  if (!key) return store::kInvalidHandle;
  // Only the handle goes; the key and its values stay in the store. Copies of the pointer are
  // dangling from here on.
  delete key;
  return store::kSuccess;
}

int CXCIsSeparate() {
  StoreKeyUse top(u"\\");
  std::uint32_t size = 4;
  std::uint32_t type = 0;
  std::array<unsigned char, 4> data{};
  // A missing value, another type, or a length other than 4 gives the default 1. So does a missing
  // store, since the null handle makes the query fail.
  if (QueryValue(top.get(), store::kSeparateValue, 0, &type, data.data(), &size) != store::kSuccess ||
      type != store::kNumber32 || size != 4)
    return 1;
  // Zero or not is all that matters, so byte order plays no part: 5, stored as 05 00 00 00, gives
  // 1.
  return (data[0] | data[1] | data[2] | data[3]) != 0 ? 1 : 0;
}

// Statuses are dropped here; a failure shows only as a null get(), which the value calls then
// refuse.
StoreKeyUse::StoreKeyUse(TextView subkey, bool createEx) {
  if (createEx) {
    std::uint32_t disposition = 0;
    CreateKeyEx(store::kCurrentUser, subkey, 0, nullptr, 0, store::kFullAccess, nullptr, &key_, &disposition);
  } else if (OpenKey(store::kCurrentUser, subkey, 0, store::kFullAccess, &key_) != store::kSuccess) {
    CreateKey(store::kCurrentUser, subkey, &key_);
  }
}

// CloseKey merely returns a status for a null key, so no test is needed.
StoreKeyUse::~StoreKeyUse() { CloseKey(key_); }

std::optional<Text> QueryText(StoreKey key, TextView name, std::uint32_t bufferBytes) {
  std::vector<unsigned char> buffer(bufferBytes, 0);
  std::uint32_t size = bufferBytes;
  std::uint32_t type = 0;
  if (QueryValue(key, name, 0, &type, buffer.data(), &size) != store::kSuccess) return std::nullopt;
  Text text;
  // Runs over the whole buffer, not just `size` bytes: the zero fill ends a text stored without
  // its NUL. An odd last byte is ignored.
  for (std::size_t i = 0; i + 1 < buffer.size(); i += 2) {
    const auto c = static_cast<char16_t>(buffer[i] | (buffer[i + 1] << 8));
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

namespace {

// The stored type is not checked. A shorter value is zero-extended, while a longer one fails the
// query and gives nullopt.
template <typename Number>
std::optional<Number> QueryNumber(StoreKey key, TextView name) {
  std::array<unsigned char, sizeof(Number)> buffer{};
  std::uint32_t size = sizeof(Number);
  if (QueryValue(key, name, 0, nullptr, buffer.data(), &size) != store::kSuccess) return std::nullopt;
  Number value = 0;
  // Goes from the highest byte down: 78 56 34 12 builds 0x12, 0x1234, 0x123456, 0x12345678. The
  // result does not depend on the host's byte order.
  for (std::size_t i = buffer.size(); i-- > 0;) value = static_cast<Number>((value << 8) | buffer[i]);
  return value;
}

template <typename Number>
std::int32_t SetNumber(StoreKey key, TextView name, std::uint32_t type, Number value) {
  std::array<unsigned char, sizeof(Number)> bytes{};
  // Byte i takes bits 8i and up, so 0x01020304 is stored as 04 03 02 01, the order QueryNumber
  // expects.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(value >> (8 * i));
  return SetValue(key, name, 0, type, bytes.data(), sizeof(Number));
}

}  // namespace

std::optional<std::uint32_t> QueryNumber32(StoreKey key, TextView name) { return QueryNumber<std::uint32_t>(key, name); }
std::optional<std::uint64_t> QueryNumber64(StoreKey key, TextView name) { return QueryNumber<std::uint64_t>(key, name); }

bool QueryPresence(StoreKey key, TextView name) {
  // With no buffer there is no size comparison, so a large value cannot fail with kMoreData.
  return QueryValue(key, name, 0, nullptr, nullptr, nullptr) == store::kSuccess;
}

std::int32_t SetText(StoreKey key, TextView name, TextView text) {
  const std::string bytes = RegTextBytes(text);
  return SetValue(key, name, 0, store::kText, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

std::int32_t SetNumber32(StoreKey key, TextView name, std::uint32_t value) {
  return SetNumber(key, name, store::kNumber32, value);
}

std::int32_t SetNumber64(StoreKey key, TextView name, std::uint64_t value) {
  return SetNumber(key, name, store::kNumber64, value);
}

}  // namespace vq
