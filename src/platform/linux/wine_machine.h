// A Wine prefix as the scanned machine: its registry files are the registry, its dosdevices/
// map the drive letters, its files are read with our own PE and shell-link readers, and its
// architecture and version keys give the OS facts.
//
// The machine is the prefix. A search below a special folder follows the folder to wherever it
// points (Wine links the profile's Desktop and Documents to the user's own folders or the home),
// but enters no link it meets that leads out of that tree, out of or into a drive mapping
// (dosdevices/), or into another prefix; prefixes and hidden dot-folders found in the tree are
// not searched. Registry files, shortcuts and executables are read only when they are regular
// files, and never more of them than the readers need.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/memory_registry.h"
#include "platform/platform.h"

namespace vq {

// The prefix to scan when none is named: $WINEPREFIX, else ~/.wine.
std::filesystem::path DefaultWinePrefix();

class WineMachine {
 public:
  // Reads the prefix's registry files. Null, with a message in `error`, when the folder is not
  // a readable Wine prefix.
  static std::unique_ptr<WineMachine> Open(const std::filesystem::path& prefix, std::string& error);
  ~WineMachine();

  // `base` with the machine's registry, files, executables and OS facts.
  Platform Services(Platform base);

  MemoryRegistry& registry();
  bool win64() const;
  // The native path of a Windows path of this machine ("C:\P\app.exe"): the drive through
  // dosdevices/, each component matched without regard to case, "." and ".." resolved as
  // Windows does (never above the drive's root). Empty when the drive is unknown. Folder
  // contents are remembered for the machine's lifetime, which is meant to be one scan.
  std::filesystem::path NativePath(TextView windowsPath);

  class Impl;

 private:
  explicit WineMachine(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace vq
