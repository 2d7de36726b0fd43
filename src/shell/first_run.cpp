#include "shell/first_run.h"

#include "platform/os_info.h"
#include "platform/platform.h"
#include "settings/settings_keys.h"
#include "shell/win_task.h"

namespace vq {
namespace {

constexpr std::uint32_t kRunKeyAccess64 = 0xF013F;  // full access in the 64-bit view

// The Run key in the view of the machine; `create` also makes it when the open fails (the
// 32-bit machine's lookup and every deletion do).
std::unique_ptr<RegistryKey> OpenRunKey(Registry& registry, bool native64, bool create) {
  const std::uint32_t access = native64 ? kRunKeyAccess64 : reg::kAllAccess;
  auto key = registry.OpenKey(RegRoot::LocalMachine, settings::kMachineRunKey, access);
  if (!key && create) key = registry.CreateKey(RegRoot::LocalMachine, settings::kMachineRunKey, access);
  return key;
}

// The machine's native processor architecture is AMD64 (9) or IA64 (6). Without the OS facts
// service the process's own width tells (a 64-bit process runs only on a 64-bit machine).
bool Native64() {
  if (OsInfo* os = CurrentPlatform().os) {
    const int architecture = os->NativeProcessorArchitecture();
    return architecture == 9 || architecture == 6;
  }
  return sizeof(void*) == 8;
}

Registry* RunRegistry() {
  auto* tasks = CurrentPlatform().logonTasks;
  return tasks ? tasks->RunEntryRegistry() : nullptr;
}

}  // namespace

TaskHolder::TaskHolder() {
  auto* tasks = CurrentPlatform().logonTasks;
  if (!tasks) return;
  if (TaskSchedulers* schedulers = tasks->Schedulers()) {
    auto task = MakeWinTask(kTaskName, *schedulers);
    winTask_ = task.get();
    task_ = std::move(task);
  } else {
    task_ = tasks->Open(kTaskName);
  }
}

TaskHolder::~TaskHolder() {
  if (winTask_) winTask_->ReleaseTask();
}

bool EnsureTask(TaskHolder& holder) {
  LogonTask* task = holder.task();
  if (task && task->TaskExists()) return true;
  if (task) {
    auto* tasks = CurrentPlatform().logonTasks;
    task->CreateTask({tasks->ProgramPath(), kTaskArguments, kTaskDescription, kTaskFlags, LogonTaskTrigger()});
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
  auto key = OpenRunKey(*registry, native64, !native64);
  if (!key) return false;
  RegValue value;
  return key->QueryValue(settings::kMachineRunValue, 1000, value) == reg::kSuccess;
}

void DeleteRunEntry(Registry* registry, bool native64) {
  if (!registry) return;
  if (auto key = OpenRunKey(*registry, native64, true)) key->DeleteValue(settings::kMachineRunValue);
}

}  // namespace vq
