// The program's log-on start. Windows: a scheduled task (Task Scheduler 1.0 or 2.0). Linux: an
// XDG autostart entry with the same name, description, program and arguments.
#pragma once

#include <filesystem>

#include "base/text.h"

namespace vq {

struct LogonTaskSpec {
  std::filesystem::path program;
  Text arguments;    // "-autorun"
  Text description;  // "Vel Quist Initlization"
};

class LogonTask {
 public:
  virtual ~LogonTask() = default;
  // Registered and usable (a disabled task does not count).
  virtual bool TaskExists() = 0;
  // True when a task was deleted.
  virtual bool DeleteTask() = 0;
  // Creates the task, replacing one of the same name.
  virtual bool CreateTask(const LogonTaskSpec& spec) = 0;
};

}  // namespace vq
