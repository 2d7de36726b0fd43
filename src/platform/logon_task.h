// The program's log-on start. Windows: a scheduled task (Task Scheduler 1.0 or 2.0). Linux: an
// XDG autostart entry with the same name, description, program and arguments.
#pragma once

#include <filesystem>
#include <memory>

#include "base/text.h"
#include "platform/task_scheduler.h"

namespace vq {

struct LogonTaskSpec {
  std::filesystem::path program;
  Text arguments;            // "-autorun"
  Text description;          // "Vel Quist Initlization"
  std::uint32_t flags = 0;   // 0x2000: run only while the user is logged on
  TaskTrigger trigger;       // at log-on
};

class LogonTask {
 public:
  virtual ~LogonTask() = default;
  // Registered and usable (a disabled task does not count).
  virtual bool TaskExists() = 0;
  // True when a task was deleted.
  virtual bool DeleteTask() = 0;
  // Creates the task, replacing one of the same name.
  virtual bool CreateTask(const LogonTaskSpec& recipe) = 0;
};

class Registry;

// Where the log-on tasks of this build live.
class LogonTasks {
 public:
  virtual ~LogonTasks() = default;
  // The task object for `name`; null where the build has no task service (the caller then
  // goes on without one, as after a failed initialisation).
  virtual std::unique_ptr<LogonTask> Open(TextView name) = 0;
  // The program a log-on start runs: Windows: "Vel Quist.exe" in the running program's folder;
  // Linux: the running velquist executable itself.
  virtual std::filesystem::path ProgramPath() = 0;
  // The registry that may hold the old machine-wide Run entry; null where there is none.
  virtual Registry* RunEntryRegistry() = 0;
  // The Windows Task Scheduler; null where there is none (Open then gives the build's own form).
  virtual TaskSchedulers* Schedulers() { return nullptr; }
};

LogonTasks& NativeLogonTasks();

}  // namespace vq
