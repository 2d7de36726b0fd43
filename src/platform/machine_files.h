// The scanned machine's file system as the inventory sees it: special folders, existence of a
// file by name, folder listings. Paths are Windows paths of that machine ("C:\P\app.exe");
// the Windows backend hands them to the system, the Wine-prefix backend maps the drive letters
// into the prefix.
#pragma once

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
};

}  // namespace vq
