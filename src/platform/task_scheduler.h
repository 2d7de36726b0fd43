// The two generations of the Windows Task Scheduler, as the log-on task uses them, and the
// service control the 1.0 generation's repair needs. Windows: COM (mstask, taskschd) and the
// service manager. Other builds have none (LogonTasks::Schedulers() is null). Fakes for tests.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "base/text.h"

namespace vq {

class Registry;

// The 48-byte trigger record of Task Scheduler 1.0.
struct TaskTrigger {
  std::uint16_t beginYear = 0, beginMonth = 0, beginDay = 0;
  std::uint16_t endYear = 0, endMonth = 0, endDay = 0;
  std::uint16_t startHour = 0, startMinute = 0;
  std::uint32_t durationMinutes = 0, intervalMinutes = 0, flags = 0;
  int type = 0;                    // 7: at log-on; 1 daily; 2 weekly; 3 monthly by date
  std::uint16_t typeData[2] = {};  // daily: day interval; weekly: week interval, days of the week
  std::uint32_t monthlyDays = 0;   // monthly by date: the days (bit 0 = day 1)
  std::uint16_t monthlyMonths = 0; // and the months (bit 0 = January)
  std::uint16_t randomMinutesInterval = 0;
};

// Status codes of a 1.0 work item and of its save.
inline constexpr std::uint32_t kTaskDisabled = 0x00041302;
inline constexpr std::uint32_t kTaskNoValidTriggers = 0x00041307;
inline constexpr std::uint32_t kServiceNotRunning = 0x80041315;

// One 1.0 work item being made: set, then saved.
class TaskItem1 {
 public:
  virtual ~TaskItem1() = default;
  virtual void Set(const Text& application, const Text& parameters, const Text& comment, std::uint32_t flags,
                   const TaskTrigger& trigger, const Text& account) = 0;
  // 0 on success, else the failure code (kServiceNotRunning when the service is stopped).
  virtual std::uint32_t Save() = 0;
};

// Task Scheduler 1.0 (ITaskScheduler).
class TaskScheduler1 {
 public:
  virtual ~TaskScheduler1() = default;
  virtual bool Initialize() = 0;  // COM on this thread and the scheduler object
  virtual void Release() = 0;
  struct Item {
    std::uint32_t status = 0;
    bool accountRead = false;  // false: the account could not be read
    Text account;
    int triggers = 0;
  };
  // The work item of that name, activated as a task; none when there is no such task.
  virtual std::optional<Item> Activate(TextView name) = 0;
  virtual bool Delete(TextView name) = 0;
  virtual std::unique_ptr<TaskItem1> NewWorkItem(TextView name) = 0;
};

// What a 2.0 registration holds.
struct TaskDefinition2 {
  Text author, description;
  int logonType = 3;  // interactive token
  int runLevel = 1;   // highest
  bool stopOnBatteries = false, disallowStartOnBatteries = false, allowDemandStart = true, startWhenAvailable = false;
  int multipleInstances = 0;  // run in parallel
  enum class TriggerKind { None, Logon, Daily, Weekly, Monthly } trigger = TriggerKind::None;
  Text startBoundary;  // "2007-01-01T17:00:00"
  int daysInterval = 0, weeksInterval = 0, daysOfWeek = 0;
  std::uint32_t daysOfMonth = 0;
  int monthsOfYear = 0;
  Text path, arguments;
};

// Task Scheduler 2.0 (ITaskService and its root folder).
class TaskService2 {
 public:
  virtual ~TaskService2() = default;
  virtual bool Initialize() = 0;  // COM, the service, connect, the root folder "\"
  virtual void Release() = 0;
  // The registered task's state (1: disabled); none when it cannot be got.
  virtual std::optional<int> TaskState(TextView name) = 0;
  virtual bool Delete(TextView name) = 0;
  // Create or update (flag 6), no user and password, logon type 3, security descriptor "".
  virtual bool Register(TextView name, const TaskDefinition2& definition) = 0;
};

// The service manager, for the "Schedule" service.
class ServiceControl {
 public:
  virtual ~ServiceControl() = default;
  // The service's state (1: stopped); none when it cannot be read.
  virtual std::optional<int> QueryState(TextView service) = 0;
  virtual bool Start(TextView service) = 0;
};

// What this machine offers the log-on task.
class TaskSchedulers {
 public:
  virtual ~TaskSchedulers() = default;
  virtual std::unique_ptr<TaskScheduler1> NewScheduler1() = 0;
  virtual std::unique_ptr<TaskService2> NewService2() = 0;
  virtual ServiceControl& Services() = 0;
  virtual Registry& MachineRegistry() = 0;  // the "Schedule" service key
  // The computer name, a backslash and the logged-on user's name; empty when one is unknown.
  virtual Text AccountText() = 0;
  // The platform's major version (the low byte of the version number).
  virtual int MajorVersion() = 0;
};

}  // namespace vq
