/*
 * Answers the program's questions about the local disk through the shell and the Win32 find calls:
 * where a special folder is, whether a path names something, and what a folder holds. Text passes
 * out through Wide and back through FromWide unit by unit. A failed call gives an empty text or
 * false, never an error code.
 */
#include <windows.h>
#include <shlobj.h>

#include "platform/win32/win32_machine.h"

namespace vq {
namespace {

std::wstring Wide(TextView text) { return std::wstring(text.begin(), text.end()); }
Text FromWide(const wchar_t* text) { return Text(reinterpret_cast<const char16_t*>(text)); }

class Win32MachineFiles final : public MachineFiles {
 public:
  Text SpecialFolder(int csidl) override {
    wchar_t path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
    // Trailing backslashes go only while more than three characters remain, so "D:\" stays a root
    // while "D:\Data\" becomes "D:\Data".
    Text folder = FromWide(path);
    while (folder.size() > 3 && folder.back() == u'\\') folder.pop_back();
    return folder;
  }

  bool FileExists(TextView path) override {
    // The find call would take * or ? as a pattern and succeed on a match, so such paths are
    // refused first.
    if (path.empty() || path.find_first_of(u"*?") != npos) return false;
    WIN32_FIND_DATAW data;
    const std::wstring name = Wide(path);
    HANDLE find = FindFirstFileW(name.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return false;
    FindClose(find);
    return true;
  }

  bool ListFolder(TextView folder, std::vector<FolderEntry>& entries) override {
    WIN32_FIND_DATAW data;
    const std::wstring pattern = Wide(folder) + L"\\*";
    HANDLE find = FindFirstFileW(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return false;
    // Cleared only once the search has begun, so a failed call leaves the caller's list untouched.
    entries.clear();
    do {
      const Text name = FromWide(data.cFileName);
      if (name == u"." || name == u"..") continue;
      entries.push_back({name, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return true;
  }
};

}  // namespace

MachineFiles& NativeMachineFiles() {
  static Win32MachineFiles files;
  return files;
}

}  // namespace vq
