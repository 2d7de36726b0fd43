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

// Where a log-on start is kept and what it runs, as far as the build can read it back.
struct LogonTaskEntry {
  bool present = false;           // there, usable or not
  bool disabled = false;          // there, but turned off
  std::filesystem::path file;     // Linux: the desktop entry; empty where the start is no file
  std::filesystem::path program;  // the program it runs; empty when it cannot be read back
  bool programMissing = false;    // that program is not there (or cannot be run)
};

class LogonTask {
 public:
  virtual ~LogonTask() = default;
  // Registered and usable (a disabled task, or one whose program is gone, does not count).
  virtual bool TaskExists() = 0;
  // True when a task was deleted.
  virtual bool DeleteTask() = 0;
  // Creates the task, replacing one of the same name.
  virtual bool CreateTask(const LogonTaskSpec& recipe) = 0;
  // The task as it is kept. Windows reads no task back: only `present` is told, by TaskExists.
  virtual LogonTaskEntry Entry() { return {TaskExists()}; }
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
  // Linux: the velquist that the command name finds on PATH (the installed one), else the
  // running executable itself.
  virtual std::filesystem::path ProgramPath() = 0;
  // The registry that may hold the old machine-wide Run entry; null where there is none.
  virtual Registry* RunEntryRegistry() = 0;
  // The Windows Task Scheduler; null where there is none (Open then gives the build's own form).
  virtual TaskSchedulers* Schedulers() { return nullptr; }
};

LogonTasks& NativeLogonTasks();

}  // namespace vq
