/*
 * Finds the program's folders from the environment and the /proc/self/exe link, asking again on
 * each call, so a changed variable takes effect at once. An empty path means the place is unknown.
 */
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "platform/app_paths.h"

namespace vq {
namespace {

namespace fs = std::filesystem;

fs::path EnvPath(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? fs::path(value) : fs::path();
}

class LinuxAppPaths final : public AppPaths {
 public:
  fs::path ExecutablePath() override {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe;
  }

  fs::path DataFolder() override {
    fs::path config = EnvPath("XDG_CONFIG_HOME");
    // A relative value is treated like a missing one and falls back to HOME.
    if (config.empty() || !config.is_absolute()) {
      const fs::path home = EnvPath("HOME");
      if (home.empty()) return {};
      config = home / ".config";
    }
    return config / "Tessevant" / "Velquist";
  }

  fs::path RuleFolder() override { return DataFolder(); }

  fs::path ResourceFolder() override {
    if (fs::path env = EnvPath("VELQUIST_RESOURCES"); !env.empty()) return env;
    const fs::path folder = ExecutablePath().parent_path();
    std::error_code ec;
    // With /opt/vq/data present, /opt/vq/velquist gives /opt/vq; otherwise /usr/bin/velquist gives
    // /usr/share/velquist.
    if (fs::exists(folder / "data", ec) || fs::exists(folder / "lang", ec)) return folder;
    return folder.parent_path() / "share" / "velquist";
  }
};

}  // namespace

AppPaths& NativeAppPaths() {
  static LinuxAppPaths paths;
  return paths;
}

}  // namespace vq
