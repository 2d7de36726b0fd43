/*
 * Gives access to the system registry through key objects that close their handle when destroyed.
 * Keys are opened, created or deleted below a root, which RootHandle holds just for the length of
 * the call; further work goes through the returned key. Failures come back as Windows status
 * codes, and a null key goes with a code other than ERROR_SUCCESS.
 */
#include <windows.h>

#include <vector>

#include "platform/win32/win32_machine.h"

namespace vq {
namespace {

HKEY RootKey(RegRoot root) {
  switch (root) {
    case RegRoot::ClassesRoot: return HKEY_CLASSES_ROOT;
    case RegRoot::CurrentUser: return HKEY_CURRENT_USER;
    case RegRoot::LocalMachine: return HKEY_LOCAL_MACHINE;
    case RegRoot::Users: return HKEY_USERS;
    case RegRoot::CurrentConfig: return HKEY_CURRENT_CONFIG;
  }
  return HKEY_CURRENT_USER;
}

std::wstring Wide(TextView text) { return std::wstring(text.begin(), text.end()); }

// A root to open keys below. The current user's keys are opened below the user's own hive
// (RegOpenCurrentUser), which names the user this thread runs as, not a handle the process
// cached at its first use of HKEY_CURRENT_USER.
class RootHandle {
 public:
  explicit RootHandle(RegRoot root) : key_(RootKey(root)) {
    if (root == RegRoot::CurrentUser) {
      HKEY hive = nullptr;
      status_ = RegOpenCurrentUser(MAXIMUM_ALLOWED, &hive);
      // On failure the key is null and status() tells why; the callers check get() before they use
      // the root.
      key_ = status_ == ERROR_SUCCESS ? hive : nullptr;
      // Only the hive opened here is closed again; the predefined roots are not ours to close.
      owned_ = key_ != nullptr;
    }
  }
  ~RootHandle() {
    if (owned_) RegCloseKey(key_);
  }
  // A copy would close the same hive twice.
  RootHandle(const RootHandle&) = delete;
  RootHandle& operator=(const RootHandle&) = delete;
  HKEY get() const { return key_; }
  LONG status() const { return status_; }

 private:
  HKEY key_;
  LONG status_ = ERROR_SUCCESS;
  bool owned_ = false;
};

class Win32Key final : public RegistryKey {
 public:
  // Takes over the handle, which the destructor closes.
  explicit Win32Key(HKEY key) : key_(key) {}
  ~Win32Key() override { RegCloseKey(key_); }

  std::int32_t EnumSubkey(std::uint32_t index, std::size_t maxChars, Text& name) override {
    // One more character for the terminator: a limit of 255 gives a buffer of 256. The call takes
    // the length with the terminator and returns it without. A longer name fails with
    // ERROR_MORE_DATA and leaves name as it was.
    std::vector<wchar_t> buffer(maxChars + 1, L'\0');
    DWORD length = static_cast<DWORD>(buffer.size());
    const LONG status = RegEnumKeyExW(key_, index, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_SUCCESS) name.assign(buffer.data(), buffer.data() + length);
    return status;
  }

  std::unique_ptr<RegistryKey> OpenSubkey(TextView path, std::uint32_t access, std::int32_t* status) override {
    HKEY key = nullptr;
    const std::wstring keyPath = Wide(path);
    const LONG result = RegOpenKeyExW(key_, keyPath.c_str(), 0, access, &key);
    if (status) *status = result;
    if (result != ERROR_SUCCESS) return nullptr;
    return std::make_unique<Win32Key>(key);
  }

  std::int32_t QueryValue(TextView name, std::size_t bufferBytes, RegValue& out) override {
    // The caller's size is a hard limit: a larger value gives ERROR_MORE_DATA, and out is not
    // touched.
    std::string data(bufferBytes, '\0');
    DWORD type = 0, size = static_cast<DWORD>(bufferBytes);
    const std::wstring valueName = Wide(name);
    const LONG status = RegQueryValueExW(key_, valueName.c_str(), nullptr, &type,
                                         reinterpret_cast<BYTE*>(data.data()), &size);
    if (status != ERROR_SUCCESS) return status;
    // size now holds the bytes really stored. They are kept raw, so a string value includes its
    // terminator if it was stored with one.
    data.resize(size);
    out = RegValue{type, std::move(data)};
    return status;
  }

  std::int32_t SetValue(TextView name, std::uint32_t type, const std::string& data) override {
    const std::wstring valueName = Wide(name);
    // The length is in bytes and nothing is added to the data, so for string types the caller
    // supplies the UTF-16 terminator.
    return RegSetValueExW(key_, valueName.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                          static_cast<DWORD>(data.size()));
  }

  std::int32_t DeleteValue(TextView name) override {
    const std::wstring valueName = Wide(name);
    return RegDeleteValueW(key_, valueName.c_str());
  }

 private:
  HKEY key_;
};

class Win32Registry final : public Registry {
 public:
  std::unique_ptr<RegistryKey> OpenKey(RegRoot root, TextView path, std::uint32_t access,
                                       std::int32_t* status) override {
    HKEY key = nullptr;
    const std::wstring keyPath = Wide(path);
    // Closed again on return; the key opened below it stays valid without it.
    const RootHandle base(root);
    const LONG result = base.get() ? RegOpenKeyExW(base.get(), keyPath.c_str(), 0, access, &key) : base.status();
    if (status) *status = result;
    if (result != ERROR_SUCCESS) return nullptr;
    return std::make_unique<Win32Key>(key);
  }

  std::unique_ptr<RegistryKey> CreateKey(RegRoot root, TextView path, std::uint32_t access,
                                         std::int32_t* status) override {
    HKEY key = nullptr;
    const std::wstring keyPath = Wide(path);
    const RootHandle base(root);
    // Opens the key if it already exists and creates it otherwise; the caller is not told which of
    // the two happened.
    const LONG result =
        base.get() ? RegCreateKeyExW(base.get(), keyPath.c_str(), 0, nullptr, 0, access, nullptr, &key, nullptr)
                   : base.status();
    if (status) *status = result;
    if (result != ERROR_SUCCESS) return nullptr;
    return std::make_unique<Win32Key>(key);
  }

  std::int32_t DeleteKey(RegRoot root, TextView path, std::uint32_t access) override {
    const std::wstring keyPath = Wide(path);
    const RootHandle base(root);
    if (!base.get()) return base.status();
    // Only the bits that choose the 32-bit or 64-bit view are passed on, as this call takes no
    // other access rights. A key that still has subkeys is not deleted.
    return RegDeleteKeyExW(base.get(), keyPath.c_str(), access & (KEY_WOW64_32KEY | KEY_WOW64_64KEY), 0);
  }
};

}  // namespace

Registry& NativeRegistry() {
  static Win32Registry registry;
  return registry;
}

}  // namespace vq
