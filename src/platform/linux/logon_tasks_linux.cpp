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
  std::filesystem::path ProgramPath() override { return NativeAppPaths().ExecutablePath(); }
  // The old Run entry has no counterpart on Linux desktops.
  Registry* RunEntryRegistry() override { return nullptr; }
};

}  // namespace

LogonTasks& NativeLogonTasks() {
  static LinuxLogonTasks tasks;
  return tasks;
}

}  // namespace vq
