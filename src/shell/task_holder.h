// The program's log-on task "Vel Quist", held for the time of one use on one thread.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/logon_task.h"

namespace vq {

inline constexpr char16_t kTaskName[] = u"Vel Quist";
inline constexpr char16_t kTaskArguments[] = u"-autorun";
inline constexpr char16_t kTaskDescription[] = u"Vel Quist Initlization";

inline constexpr std::uint32_t kTaskFlags = 0x2000;  // run only while the user is logged on

class CWinTask;

// With the Windows Task Scheduler, the variant for the platform's version, initialised at
// construction and released at destruction; elsewhere the build's own log-on start.
class TaskHolder {
 public:
  TaskHolder();
  ~TaskHolder();
  TaskHolder(const TaskHolder&) = delete;
  TaskHolder& operator=(const TaskHolder&) = delete;
  // Null when this build or machine offers no task service.
  LogonTask* task() const { return task_.get(); }

 private:
  std::unique_ptr<LogonTask> task_;
  CWinTask* winTask_ = nullptr;  // task_ itself, when it is a Task Scheduler task
};

}  // namespace vq
