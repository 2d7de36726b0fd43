// The Windows Task Scheduler (1.0 and 2.0) and the service manager of this machine.
#pragma once

#include "platform/task_scheduler.h"

namespace vq {

TaskSchedulers& NativeTaskSchedulers();

}  // namespace vq
