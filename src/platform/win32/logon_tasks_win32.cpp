#include "platform/app_paths.h"
#include "platform/logon_task.h"

namespace vq {
namespace {

// The Task Scheduler variants are not wired into this build yet: without a task object the
// first-run set-up and the autostart switch go on as after a failed initialisation.
class Win32LogonTasks final : public LogonTasks {
 public:
  std::unique_ptr<LogonTask> Open(TextView) override { return nullptr; }
  std::filesystem::path ProgramPath() override {
    return NativeAppPaths().ExecutablePath().parent_path() / L"Vel Quist.exe";
  }
  Registry* RunEntryRegistry() override { return nullptr; }
};

}  // namespace

LogonTasks& NativeLogonTasks() {
  static Win32LogonTasks tasks;
  return tasks;
}

}  // namespace vq
