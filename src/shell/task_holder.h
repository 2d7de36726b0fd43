// The program's log-on task "Vel Quist", held for the time of one use on one thread.
#pragma once

#include <memory>

#include "platform/logon_task.h"

namespace vq {

inline constexpr char16_t kTaskName[] = u"Vel Quist";
inline constexpr char16_t kTaskArguments[] = u"-autorun";
inline constexpr char16_t kTaskDescription[] = u"Vel Quist Initlization";

class TaskHolder {
 public:
  TaskHolder();
  // Null when this build or machine offers no task service.
  LogonTask* task() const { return task_.get(); }

 private:
  std::unique_ptr<LogonTask> task_;
};

}  // namespace vq
