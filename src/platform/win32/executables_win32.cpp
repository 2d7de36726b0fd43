#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/shell_link.h"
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

// No shortcut is this large; a bigger file is not read.
constexpr LONGLONG kMaxShortcutBytes = 1 << 20;

// The bytes of a shortcut file: a regular file on a disk, read whole; none otherwise.
bool ReadShortcutBytes(const std::wstring& name, std::string& bytes) {
  HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size = {};
  bool ok = GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) && size.QuadPart <= kMaxShortcutBytes;
  if (ok) {
    bytes.resize(static_cast<std::size_t>(size.QuadPart));
    DWORD read = 0;
    ok = bytes.empty() || (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) &&
                           read == bytes.size());
  }
  CloseHandle(file);
  return ok;
}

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

  // Read with our own bounds-checked reader: the system's shell-link loader is not safe
  // against a crafted file (Wine's crashes on some), and a malformed shortcut must only be
  // skipped.
  Text GetShortcutsTargetPath(TextView shortcutPath) override {
    std::string bytes;
    if (!ReadShortcutBytes(Wide(shortcutPath), bytes)) return {};
    return ReadShortcutTarget(bytes);
  }
};

}  // namespace

Executables& NativeExecutables() {
  static Win32Executables executables;
  return executables;
}

}  // namespace vq
