#include "platform/app_paths.h"
#include "platform/linux/logon_task_xdg.h"

namespace vq {
namespace {

class LinuxLogonTasks final : public LogonTasks {
 public:
  std::unique_ptr<LogonTask> Open(TextView name) override {
    const auto folder = XdgAutostartTask::DefaultFolder();
    if (folder.empty()) return nullptr;
    return std::make_unique<XdgAutostartTask>(folder, Text(name));
  }
  // The log-on start outlives the run that made it: it names the velquist a person's command
  // finds (the installed one), not a build tree that happened to run first.
  std::filesystem::path ProgramPath() override {
    const std::filesystem::path running = NativeAppPaths().ExecutablePath();
    const std::filesystem::path installed = FindProgramOnPath(running.filename().string());
    return installed.empty() ? running : installed;
  }
  // The old Run entry has no counterpart on Linux desktops.
  Registry* RunEntryRegistry() override { return nullptr; }
};

}  // namespace

LogonTasks& NativeLogonTasks() {
  static LinuxLogonTasks tasks;
  return tasks;
}

}  // namespace vq
