#include "platform/app_paths.h"
#include "platform/logon_task.h"
#include "platform/win32/task_schedulers_win32.h"
#include "platform/win32/win32_machine.h"

namespace vq {
namespace {

// The log-on task lives in the Task Scheduler (the holder picks the generation); the old
// machine-wide Run entry in this machine's registry.
class Win32LogonTasks final : public LogonTasks {
 public:
  std::unique_ptr<LogonTask> Open(TextView) override { return nullptr; }
  std::filesystem::path ProgramPath() override {
    return NativeAppPaths().ExecutablePath().parent_path() / L"Vel Quist.exe";
  }
  Registry* RunEntryRegistry() override { return &NativeRegistry(); }
  TaskSchedulers* Schedulers() override { return &NativeTaskSchedulers(); }
};

}  // namespace

LogonTasks& NativeLogonTasks() {
  static Win32LogonTasks tasks;
  return tasks;
}

}  // namespace vq
