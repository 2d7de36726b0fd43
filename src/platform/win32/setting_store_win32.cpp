#include <windows.h>

#include <vector>

#include "platform/win32/setting_store_win32.h"

namespace vq {
namespace {

// Closes the key when the scope ends, whatever path it ends by.
class ScopedHkey {
 public:
  ScopedHkey() = default;
  ~ScopedHkey() {
    if (key_) RegCloseKey(key_);
  }
  // A copy would close the same handle a second time.
  ScopedHkey(const ScopedHkey&) = delete;
  ScopedHkey& operator=(const ScopedHkey&) = delete;
  // Meant for one open call per object: filling it again would lose the first handle unclosed.
  HKEY* out() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

class RegistrySettingStore final : public SettingStore {
 public:
  explicit RegistrySettingStore(std::wstring base) : base_(std::move(base)) {}

  bool KeyExists(TextView path) override {
    ScopedHkey key;
    return Open(path, KEY_READ, key) == ERROR_SUCCESS;
  }

  std::int32_t CreateKey(TextView path, bool* created) override {
    if (created) *created = false;
    if (!IsStorableKeyPath(path)) return ERROR_INVALID_PARAMETER;
    ScopedHkey key;
    DWORD disposition = 0;
    const LONG status = RegCreateKeyExW(HKEY_CURRENT_USER, FullPath(path).c_str(), 0, nullptr, 0, KEY_READ,
                                        nullptr, key.out(), &disposition);
    if (created) *created = status == ERROR_SUCCESS && disposition == REG_CREATED_NEW_KEY;
    return status;
  }

  std::int32_t QueryValue(TextView path, TextView name, RegValue& out) override {
    ScopedHkey key;
    if (const LONG status = Open(path, KEY_QUERY_VALUE, key); status != ERROR_SUCCESS) return status;
    const std::wstring valueName = Wide(name);
    // The value may grow between the size query and the read; ask again then.
    for (int attempt = 0; attempt < 4; ++attempt) {
      DWORD type = 0;
      DWORD size = 0;
      LONG status = RegQueryValueExW(key.get(), valueName.c_str(), nullptr, &type, nullptr, &size);
      if (status != ERROR_SUCCESS) return status;
      // An empty value has size 0; the one spare byte keeps the pointer non-null, since a null
      // buffer would make the next call a mere size query.
      std::vector<BYTE> data(size ? size : 1);
      status = RegQueryValueExW(key.get(), valueName.c_str(), nullptr, &type, data.data(), &size);
      // If 8 bytes were reported and the value has since grown to 20, the read fails here and the
      // next round allocates 20.
      if (status == ERROR_MORE_DATA) continue;
      if (status != ERROR_SUCCESS) return status;
      out.type = type;
      // Uses the size from the second call, as the value may also have shrunk. An empty value
      // gives empty data.
      out.data.assign(reinterpret_cast<const char*>(data.data()), size);
      return ERROR_SUCCESS;
    }
    return ERROR_MORE_DATA;
  }

  std::int32_t SetValue(TextView path, TextView name, std::uint32_t type, std::string_view data) override {
    // The registry would take more; the store keeps the same bounds as on every build.
    if (!IsStorableValue(name, data.size())) return ERROR_INVALID_PARAMETER;
    ScopedHkey key;
    if (const LONG status = Open(path, KEY_SET_VALUE, key); status != ERROR_SUCCESS) return status;
    return RegSetValueExW(key.get(), Wide(name).c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                          static_cast<DWORD>(data.size()));
  }

  std::int32_t DeleteValue(TextView path, TextView name) override {
    ScopedHkey key;
    if (const LONG status = Open(path, KEY_SET_VALUE, key); status != ERROR_SUCCESS) return status;
    return RegDeleteValueW(key.get(), Wide(name).c_str());
  }

 private:
  static std::wstring Wide(TextView text) { return std::wstring(text.begin(), text.end()); }

  // With base "Software\X", both "A\B" and "\A\B" give "Software\X\A\B"; an empty path or a lone
  // backslash gives the base key itself.
  std::wstring FullPath(TextView path) const {
    std::wstring full = base_;
    std::wstring tail = Wide(path);
    while (!tail.empty() && tail.front() == L'\\') tail.erase(0, 1);
    if (!tail.empty()) full += L"\\" + tail;
    return full;
  }

  LONG Open(TextView path, REGSAM access, ScopedHkey& key) const {
    return RegOpenKeyExW(HKEY_CURRENT_USER, FullPath(path).c_str(), 0, access, key.out());
  }

  std::wstring base_;
};

}  // namespace

std::unique_ptr<SettingStore> OpenRegistrySettingStore(std::wstring baseKey) {
  return std::make_unique<RegistrySettingStore>(std::move(baseKey));
}

SettingStore& NativeSettingStore() {
  // Built on the first call and shared by all later ones.
  static const auto store = OpenRegistrySettingStore(L"Software\\Tessevant\\SettingStore");
  return *store;
}

std::unique_ptr<SettingStore> OpenSettingStoreFile(const std::filesystem::path&) { return nullptr; }

}  // namespace vq
