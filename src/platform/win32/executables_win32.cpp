/*
 * Answers questions about executables and shortcuts with the system's own calls: binary type,
 * version information and shortcut target. Version data is copied into a Win32VersionResource,
 * which owns it and serves later queries without the file. Shortcuts go through COM objects that
 * live only for the one call. Failures come back as nullopt, a null pointer or an empty text.
 */
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstring>
#include <vector>

#include "platform/win32/win32_machine.h"

namespace vq {
namespace {

// Copies unit by unit and gives the system calls the closing NUL that a TextView need not have.
std::wstring Wide(TextView text) { return std::wstring(text.begin(), text.end()); }

// The version information as the system loaded it, queried with the system's own lookup.
class Win32VersionResource final : public VersionResource {
 public:
  explicit Win32VersionResource(std::vector<char> data) : data_(std::move(data)) {}

  std::optional<std::string> QueryBinary(TextView subBlock) override {
    const char* value = nullptr;
    UINT length = 0;
    if (!Query(subBlock, value, length)) return std::nullopt;
    return std::string(value, Clamp(value, length));
  }

  std::optional<Text> QueryText(TextView subBlock) override {
    const char* value = nullptr;
    UINT length = 0;
    if (!Query(subBlock, value, length)) return std::nullopt;
    // A text value's length counts characters; the text ends at its first NUL.
    const std::size_t units = Clamp(value, static_cast<std::size_t>(length) * 2) / 2;
    Text text;
    for (std::size_t i = 0; i < units; ++i) {
      char16_t c;
      // Copied bytewise, since value is a plain char pointer with no promise of alignment for
      // char16_t.
      std::memcpy(&c, value + 2 * i, 2);
      if (c == 0) break;
      text.push_back(c);
    }
    return text;
  }

 private:
  bool Query(TextView subBlock, const char*& value, UINT& length) {
    const std::wstring path = Wide(subBlock);
    void* pointer = nullptr;
    if (!VerQueryValueW(data_.data(), path.c_str(), &pointer, &length) || !pointer) return false;
    value = static_cast<const char*>(pointer);
    // Clamp subtracts value from the end of the data, so value must lie within it. The end itself
    // is allowed: an empty value may stand there, and Clamp then gives 0.
    return value >= data_.data() && value <= data_.data() + data_.size();
  }

  // A length that would run past the loaded data is cut to it.
  std::size_t Clamp(const char* value, std::size_t length) const {
    const std::size_t room = static_cast<std::size_t>(data_.data() + data_.size() - value);
    return length < room ? length : room;
  }

  std::vector<char> data_;
};

class ComScope {
 public:
  ComScope() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComScope() {
    // S_FALSE, for a thread that already had COM, counts as success and needs its own
    // CoUninitialize. A failed start must not be balanced.
    if (SUCCEEDED(result_)) CoUninitialize();
  }

 private:
  HRESULT result_;
};

template <typename T>
class ComPtr {
 public:
  ~ComPtr() {
    if (p_) p_->Release();
  }
  // For calls that return an interface through a pointer. It does not release an earlier one, so
  // use it once, on an empty ComPtr.
  T** Put() { return &p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

class Win32Executables final : public Executables {
 public:
  std::optional<std::uint32_t> QueryBinaryType(TextView path) override {
    const std::wstring name = Wide(path);
    DWORD type = 0;
    if (!GetBinaryTypeW(name.c_str(), &type)) return std::nullopt;
    return type;
  }

  std::unique_ptr<VersionResource> LoadVersionInfo(TextView path) override {
    const std::wstring name = Wide(path);
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(name.c_str(), &handle);
    // A file without version information ends here too, so a null result does not tell it from an
    // unreadable file.
    if (size == 0) return nullptr;
    std::vector<char> data(size);
    if (!GetFileVersionInfoW(name.c_str(), 0, size, data.data())) return nullptr;
    return std::make_unique<Win32VersionResource>(std::move(data));
  }

  Text GetShortcutsTargetPath(TextView shortcutPath) override {
    // Declared first so that it is destroyed last: link and file must be released before COM is
    // shut down.
    ComScope com;
    ComPtr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(link.Put()))))
      return {};
    ComPtr<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.Put())))) return {};
    const std::wstring name = Wide(shortcutPath);
    if (FAILED(file->Load(name.c_str(), STGM_READ))) return {};
    std::vector<wchar_t> target(4 * MAX_PATH, L'\0');
    // GetPath returns S_FALSE when the link has no path, which SUCCEEDED would let through; hence
    // the comparison with S_OK.
    if (link->GetPath(target.data(), static_cast<int>(target.size()), nullptr, 0) != S_OK) return {};
    return Text(reinterpret_cast<const char16_t*>(target.data()));
  }
};

}  // namespace

Executables& NativeExecutables() {
  static Win32Executables executables;
  return executables;
}

}  // namespace vq
