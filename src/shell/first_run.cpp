#include "shell/first_run.h"

#include "platform/platform.h"
#include "settings/settings_keys.h"

namespace vq {
namespace {

constexpr std::uint32_t kRunKeyAccess64 = 0xF013F;  // full access in the 64-bit view

std::unique_ptr<RegistryKey> OpenRunKey(Registry& registry, bool native64) {
  if (native64) return registry.OpenKey(RegRoot::LocalMachine, settings::kMachineRunKey, kRunKeyAccess64);
  auto key = registry.OpenKey(RegRoot::LocalMachine, settings::kMachineRunKey, reg::kAllAccess);
  if (!key) key = registry.CreateKey(RegRoot::LocalMachine, settings::kMachineRunKey, reg::kAllAccess);
  return key;
}

// Whether this build's machine is 64-bit, for the Run key's view. Every machine this build
// runs on is (the Windows build is x64); the Run entry is only looked for where it can exist.
bool Native64() { return sizeof(void*) == 8; }

Registry* RunRegistry() {
  auto* tasks = CurrentPlatform().logonTasks;
  return tasks ? tasks->RunEntryRegistry() : nullptr;
}

}  // namespace

TaskHolder::TaskHolder() {
  if (auto* tasks = CurrentPlatform().logonTasks) task_ = tasks->Open(kTaskName);
}

bool EnsureTask(TaskHolder& holder) {
  LogonTask* task = holder.task();
  if (task && task->TaskExists()) return true;
  if (task) {
    auto* tasks = CurrentPlatform().logonTasks;
    task->CreateTask({tasks->ProgramPath(), kTaskArguments, kTaskDescription});
  }
  return true;
}

void FirstRunSetup(TaskHolder& holder) {
  if (!settings::ReadText(settings::kFirstRun)) {
    settings::WriteText(settings::kFirstRun, u"FirstRun");
    if (holder.task()) holder.task()->DeleteTask();
    EnsureTask(holder);
  }
  if (!settings::ReadText(settings::kIsExit)) settings::WriteText(settings::kIsExit, settings::kIsExitMinimize);
}

bool IsAutostartOn(TaskHolder& holder) {
  if (holder.task() && holder.task()->TaskExists()) return true;
  return IsRunEntryPresent(RunRegistry(), Native64());
}

void SetAutostart(TaskHolder& holder, bool on) {
  if (on) {
    EnsureTask(holder);
    return;
  }
  if (!holder.task() || !holder.task()->DeleteTask()) DeleteRunEntry(RunRegistry(), Native64());
}

bool IsRunEntryPresent(Registry* registry, bool native64) {
  if (!registry) return false;
  auto key = OpenRunKey(*registry, native64);
  if (!key) return false;
  RegValue value;
  return key->QueryValue(settings::kMachineRunValue, 1000, value) == reg::kSuccess;
}

void DeleteRunEntry(Registry* registry, bool native64) {
  if (!registry) return;
  auto key = registry->OpenKey(RegRoot::LocalMachine, settings::kMachineRunKey,
                               native64 ? kRunKeyAccess64 : reg::kAllAccess);
  if (!key) key = registry->CreateKey(RegRoot::LocalMachine, settings::kMachineRunKey,
                                      native64 ? kRunKeyAccess64 : reg::kAllAccess);
  if (key) key->DeleteValue(settings::kMachineRunValue);
}

}  // namespace vq
