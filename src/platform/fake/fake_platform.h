// Every platform service as a fake, installed for the lifetime of the object.
#pragma once

#include "platform/fake/fake_app_paths.h"
#include "platform/fake/fake_clock.h"
#include "platform/fake/fake_http.h"
#include "platform/fake/fake_logon_tasks.h"
#include "platform/fake/fake_machine.h"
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
  FakeMachineFiles files;
  FakeExecutables executables;
  FakeOsInfo os;
  MemorySettingStore settingStore;
  FakeLogonTasks logonTasks;

 private:
  Platform Bundle() { Platform p;
    p.clock = &clock;
    p.registry = &registry;
    p.http = &http;
    p.paths = &paths;
    p.files = &files;
    p.executables = &executables;
    p.os = &os;
    p.settingStore = &settingStore;
    p.logonTasks = &logonTasks;
    return p; }
  ScopedPlatform scope_;
};

}  // namespace vq
