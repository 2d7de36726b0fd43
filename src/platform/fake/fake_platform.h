// Every platform service as a fake, installed for the lifetime of the object.
#pragma once

#include "platform/fake/fake_adapters.h"
#include "platform/fake/fake_app_paths.h"
#include "platform/fake/fake_browser.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_http.h"
#include "platform/fake/fake_logon_tasks.h"
#include "platform/fake/fake_machine.h"
#include "platform/fake/fake_processes.h"
#include "platform/fake/fake_windows.h"
#include "platform/memory_registry.h"
#include "platform/memory_setting_store.h"
#include "platform/platform.h"

namespace vq {

class FakePlatform {
 public:
  FakePlatform() : scope_(Bundle()) {}

  FakeClock clock;
  MemoryRegistry registry;
  FakeHttp http;
  FakeAppPaths paths;  // empty root: set one (e.g. a TempDir) before touching files
  FakeAdapters adapters;
  FakeMachineFiles files;
  FakeExecutables executables;
  FakeOsInfo os;
  MemorySettingStore settingStore;
  FakeLogonTasks logonTasks;
  FakeWindowMessenger windows;
  FakeProcesses processes;
  FakeBrowser browser;

 private:
  Platform Bundle() {
    return Platform{.clock = &clock, .registry = &registry, .http = &http, .paths = &paths, .files = &files,
                    .executables = &executables, .os = &os, .settingStore = &settingStore,
                    .logonTasks = &logonTasks, .adapters = &adapters, .windows = &windows,
                    .processes = &processes, .browser = &browser};
  }
  ScopedPlatform scope_;
};

}  // namespace vq
