/*
 * Answers questions about this machine's files: where the special folders are, whether a path
 * exists, and what a folder holds. Both listing methods run through List, which hands each entry
 * to a callback; the search variant also marks links, identifies the folder and recognises Wine
 * prefixes. Nothing is kept between calls.
 */
#include <windows.h>
#include <shlobj.h>

#include <optional>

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
    Text folder = FromWide(path);
    while (folder.size() > 3 && folder.back() == u'\\') folder.pop_back();
    return folder;
  }

  bool FileExists(TextView path) override {
    // FindFirstFileW takes a pattern, so a name with wildcards could match some other file.
    // Folders count as existing here.
    if (path.empty() || path.find_first_of(u"*?") != npos) return false;
    WIN32_FIND_DATAW data;
    const std::wstring name = Wide(path);
    HANDLE find = FindFirstFileW(name.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return false;
    FindClose(find);
    return true;
  }

  bool ListFolder(TextView folder, std::vector<FolderEntry>& entries) override {
    entries.clear();
    return List(folder, [&](const WIN32_FIND_DATAW& data, Text name) {
      entries.push_back({std::move(name), (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    });
  }

  // A search enters no reparse point (symbolic link, junction, mount point) it meets: the root
  // is followed to wherever it points, but what lies below it is searched as it is. Folders are
  // known by their volume serial number and file id.
  bool ListSearchFolder(TextView root, TextView folder, FolderListing& listing) override {
    (void)root;
    listing = {};
    bool hasRegistry = false, hasDrives = false;
    const bool listed = List(folder, [&](const WIN32_FIND_DATAW& data, Text name) {
      FolderEntry entry{std::move(name), (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0};
      // Links to folders are listed but marked, so that the caller can leave them unentered.
      entry.linkNotFollowed = entry.isFolder && (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
      entry.hiddenDotFolder = entry.isFolder && (data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0 &&
                              entry.name.front() == u'.';
      // Both must lie in the same folder to mark a Wine prefix; one alone is not enough.
      hasRegistry = hasRegistry || (!entry.isFolder && entry.name == u"system.reg");
      hasDrives = hasDrives || (entry.isFolder && entry.name == u"dosdevices");
      listing.entries.push_back(std::move(entry));
    });
    if (!listed) return false;
    // An identity that cannot be read leaves the id empty, but the listing still counts as
    // successful.
    listing.id = Identity(folder);
    // Under Wine the user's folders may lead into the home, which holds Wine prefixes: other
    // machines, never this one's shortcuts.
    if (hasRegistry && hasDrives) {
      // The call still returns true, and the id stays: the folder was read, its entries are just
      // not offered.
      listing.entries.clear();
      listing.otherMachine = true;
    }
    return true;
  }

 private:
  template <typename F>
  static bool List(TextView folder, F&& add) {
    WIN32_FIND_DATAW data;
    const std::wstring pattern = Wide(folder) + L"\\*";
    HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) return false;
    do {
      Text name = FromWide(data.cFileName);
      // In a do-while loop, continue goes to the condition, so the next entry is still fetched.
      if (name == u"." || name == u"..") continue;
      add(data, std::move(name));
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return true;
  }

  static std::optional<FolderId> Identity(TextView folder) {
    const std::wstring path = Wide(folder);
    // Opening a folder needs FILE_FLAG_BACKUP_SEMANTICS. Without FILE_FLAG_OPEN_REPARSE_POINT a
    // link is followed, so the id is that of the folder it leads to.
    HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    if (!ok) return std::nullopt;
    // The cast comes before the shift, which a 32-bit value could not hold: high 1 and low 2 give
    // 0x100000002.
    return FolderId{info.dwVolumeSerialNumber,
                    (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  }
};

}  // namespace

MachineFiles& NativeMachineFiles() {
  static Win32MachineFiles files;
  return files;
}

}  // namespace vq
