// Where the program's own files live. These are native paths of the machine the program runs
// on, unlike the Windows paths of the scanned machine that the core carries as texts.
#pragma once

#include <filesystem>

namespace vq {

class AppPaths {
 public:
  virtual ~AppPaths() = default;
  // The running executable.
  virtual std::filesystem::path ExecutablePath() = 0;
  // The user's data folder: Windows: roaming application data + "\Tessevant\Velquist";
  // Linux: $XDG_CONFIG_HOME/Tessevant/Velquist (default ~/.config/...). Empty when unknown.
  virtual std::filesystem::path DataFolder() = 0;
  // What the user's machines share: the catalogue and the lock of the data. The data folder
  // itself, unless a machine of its own is chosen (shell/machine_data.h), which keeps the
  // user's data folder here.
  virtual std::filesystem::path SharedDataFolder() { return DataFolder(); }
  // The folder that holds "data\rule.ini". Windows: the executable's folder. Linux: the data
  // folder, because the program's own folder is not writable there.
  virtual std::filesystem::path RuleFolder() = 0;
  // Read-only program resources (data/Velquist.xml, lang/, skins/). Windows: the executable's
  // folder. Linux: the executable's folder when it holds them (a build tree), else
  // ../share/velquist beside it; $VELQUIST_RESOURCES overrides both.
  virtual std::filesystem::path ResourceFolder() = 0;
};

// The backend of this build.
AppPaths& NativeAppPaths();

}  // namespace vq
