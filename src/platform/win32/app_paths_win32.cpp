/*
 * Finds the program's own path and its data folder through Windows calls; rule and resource files
 * are looked for beside the executable. A failed call gives an empty path.
 */
#include <windows.h>
#include <shlobj.h>

#include "platform/app_paths.h"

namespace vq {
namespace {

namespace fs = std::filesystem;

class Win32AppPaths final : public AppPaths {
 public:
  fs::path ExecutablePath() override {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
      // A full buffer means the path was cut, so only a shorter result is accepted; otherwise the
      // size doubles, from 260 to 520 and on.
      const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
      if (n == 0) return {};
      if (n < buffer.size()) return fs::path(buffer.substr(0, n));
      buffer.resize(buffer.size() * 2);
    }
  }

  fs::path DataFolder() override {
    wchar_t appData[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData)) &&
        FAILED(SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, appData)))
      return {};
    return fs::path(appData) / L"Tessevant" / L"Velquist";
  }

  fs::path RuleFolder() override { return ExecutablePath().parent_path(); }
  fs::path ResourceFolder() override { return ExecutablePath().parent_path(); }
};

}  // namespace

AppPaths& NativeAppPaths() {
  static Win32AppPaths paths;
  return paths;
}

}  // namespace vq
