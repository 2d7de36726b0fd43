// The scanned machine's file system as the inventory sees it: special folders, existence of a
// file by name, folder listings. Paths are Windows paths of that machine ("C:\P\app.exe");
// the Windows backend hands them to the system, the Wine-prefix backend maps the drive letters
// into the prefix.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/text.h"

namespace vq {

// Shell folder numbers (CSIDL) the system asks for.
namespace shell_folder {
constexpr int kStartMenu = 11;
constexpr int kDesktopDirectory = 16;
constexpr int kCommonStartMenu = 22;
constexpr int kCommonDesktopDirectory = 25;
constexpr int kAppData = 26;  // roaming application data
}  // namespace shell_folder

struct FolderEntry {
  Text name;
  bool isFolder = false;
  // A folder reached through a link (symbolic link, junction, other reparse point) that a search
  // does not enter: it leads out of the searched tree or into a drive mapping. Only
  // ListSearchFolder sets it.
  bool linkNotFollowed = false;
  // A hidden folder whose name starts with "." (Unix's configuration and caches, which Wine shows
  // hidden): a home folder linked as a desktop holds large trees of them and never a shortcut of
  // the machine. Only ListSearchFolder sets it.
  bool hiddenDotFolder = false;
  // The backend's own path of a folder or shortcut file it listed (the Wine prefix: the native
  // path), so that listing or reading the entry skips mapping its Windows path again; empty
  // when the backend has none. Only ListSearchFolder sets it.
  std::string native;
};

// Where a folder is on its volume (device and inode; volume serial number and file id), so that
// a search knows a folder it has been in, whatever path led there.
struct FolderId {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  bool operator==(const FolderId& other) const { return volume == other.volume && file == other.file; }
};

struct FolderListing {
  std::vector<FolderEntry> entries;
  std::optional<FolderId> id;  // none when the backend cannot tell
  // The folder is another machine (a Wine prefix found inside the searched tree): its entries
  // are not listed.
  bool otherMachine = false;
};

class MachineFiles {
 public:
  virtual ~MachineFiles() = default;
  // The folder with that shell folder number, without a trailing backslash; empty when unknown.
  virtual Text SpecialFolder(int csidl) = 0;
  // True when the file search finds an entry of this name (a file or a folder). A name with
  // wildcards ("*", "?") finds nothing.
  virtual bool FileExists(TextView path) = 0;
  // The entries of `folder` in the order the file system lists them, without "." and "..".
  // False when the folder cannot be listed.
  virtual bool ListFolder(TextView folder, std::vector<FolderEntry>& entries) = 0;
  // `folder` listed for a recursive search that started at `root` (a special folder, followed
  // to wherever it points): its identity, and which of its sub-folders the search may enter.
  // The default knows no identities and no links.
  virtual bool ListSearchFolder(TextView root, TextView folder, FolderListing& listing) {
    (void)root;
    listing = {};
    return ListFolder(folder, listing.entries);
  }
  // The same for a folder that a search listing gave as `entry`.
  virtual bool ListSearchSubfolder(TextView root, TextView folder, const FolderEntry& entry, FolderListing& listing) {
    (void)entry;
    return ListSearchFolder(root, folder, listing);
  }
};

}  // namespace vq
