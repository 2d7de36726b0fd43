// The log-on task in the Windows Task Scheduler: one abstract task with a variant for each
// generation of the scheduler. The logic is here; the scheduler calls come from the platform.
#pragma once

#include <memory>

#include "platform/logon_task.h"
#include "platform/task_scheduler.h"

namespace vq {

class CWinTask : public LogonTask {
 public:
  explicit CWinTask(Text name) : name_(std::move(name)) {}
  virtual bool InitializeTask() = 0;
  virtual void ReleaseTask() = 0;

 protected:
  Text name_;
};

// Task Scheduler 1.0 (Windows before major version 6).
class CWinTask1 final : public CWinTask {
 public:
  CWinTask1(Text name, TaskSchedulers& platform);
  bool InitializeTask() override;
  void ReleaseTask() override;
  bool TaskExists() override;
  bool DeleteTask() override;
  bool CreateTask(const LogonTaskSpec& recipe) override;

 private:
  TaskSchedulers& platform_;
  std::unique_ptr<TaskScheduler1> scheduler_;  // empty until InitializeTask
};

// Task Scheduler 2.0 (major version 6 and later).
class CWinTask2 final : public CWinTask {
 public:
  CWinTask2(Text name, TaskSchedulers& platform);
  bool InitializeTask() override;
  void ReleaseTask() override;
  bool TaskExists() override;
  bool DeleteTask() override;
  bool CreateTask(const LogonTaskSpec& recipe) override;

 private:
  TaskSchedulers& platform_;
  std::unique_ptr<TaskService2> service_;  // empty until InitializeTask (also when it failed)
};

// Sets the "Schedule" service to start automatically and starts it when stopped; true when it
// runs now and its start value is (or was made) automatic.
bool RepairScheduleService(TaskSchedulers& platform);

// The task's 2.0 definition from a recipe (the trigger record converted by its type).
TaskDefinition2 DefinitionFor(const LogonTaskSpec& recipe);

// The variant for the platform's major version, named and initialised.
std::unique_ptr<CWinTask> MakeWinTask(Text name, TaskSchedulers& platform);

// The log-on trigger record of the program's task.
TaskTrigger LogonTaskTrigger();

}  // namespace vq
