// The bundle of platform services the core calls. One bundle is installed at start-up by the
// front end; tests install fakes (platform/fake). The core never names a backend.
#pragma once

#include "platform/adapters.h"
#include "platform/app_paths.h"
#include "platform/browser.h"
#include "platform/clock.h"
#include "platform/executables.h"
#include "platform/http.h"
#include "platform/logon_task.h"
#include "platform/machine_files.h"
#include "platform/main_window.h"
#include "platform/os_info.h"
#include "platform/processes.h"
#include "platform/registry.h"
#include "platform/setting_store.h"

namespace vq {

struct Platform {
  Clock* clock = nullptr;
  Registry* registry = nullptr;
  Http* http = nullptr;
  AppPaths* paths = nullptr;
  MachineFiles* files = nullptr;
  Executables* executables = nullptr;
  OsInfo* os = nullptr;
  SettingStore* settingStore = nullptr;  // the configuration store's tree; none: every use fails
  LogonTasks* logonTasks = nullptr;
  NetworkAdapters* adapters = nullptr;
  WindowMessenger* windows = nullptr;  // none: no message is delivered
  Processes* processes = nullptr;      // none: no snapshot, an empty command line
  Browser* browser = nullptr;          // none: no address is opened
};

// The installed bundle. Calling a service that was never installed is a programming error.
Platform& CurrentPlatform();
void InstallPlatform(const Platform& platform);

// Installs a bundle for the lifetime of the object and puts the previous one back afterwards.
class ScopedPlatform {
 public:
  explicit ScopedPlatform(const Platform& platform) : previous_(CurrentPlatform()) { InstallPlatform(platform); }
  ~ScopedPlatform() { InstallPlatform(previous_); }
  ScopedPlatform(const ScopedPlatform&) = delete;
  ScopedPlatform& operator=(const ScopedPlatform&) = delete;

 private:
  Platform previous_;
};

}  // namespace vq
