// The log-on task against this machine's Task Scheduler (under Wine in the test command), as
// far as the scheduler goes: a task of a name of its own, made, found and deleted.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/logon_task.h"
#include "platform/platform.h"
#include "platform/registry.h"
#include "platform/win32/task_schedulers_win32.h"
#include "platform/win32/win32_machine.h"
#include "settings/settings_keys.h"
#include "shell/first_run.h"
#include "shell/task_holder.h"
#include "shell/win_task.h"

namespace vq {
namespace {

TEST(WinTaskOnThisMachine, MakesFindsAndDeletesATask) {
  TaskSchedulers& schedulers = NativeTaskSchedulers();
  auto task = MakeWinTask(u"Vel Quist Test", schedulers);
  ASSERT_TRUE(task);
  task->DeleteTask();
  EXPECT_FALSE(task->TaskExists());
  LogonTaskSpec recipe{"C:\\windows\\system32\\notepad.exe", u"-autorun", u"Vel Quist Initlization", 0x2000,
                       LogonTaskTrigger()};
  const bool logon = task->CreateTask(recipe);
  RecordProperty("logon_trigger", logon ? "registered" : "refused");
  if (!logon) {
    std::printf("this Task Scheduler refuses the log-on trigger; trying a daily one\n");
    // Wine's scheduler has no log-on trigger; a daily one shows the registration itself.
    recipe.trigger.type = 1;
    recipe.trigger.typeData[0] = 1;
    if (!task->CreateTask(recipe)) GTEST_SKIP() << "this Task Scheduler registers no task";
  }
  EXPECT_TRUE(task->TaskExists());
  EXPECT_TRUE(task->CreateTask(recipe));  // replaces it
  EXPECT_TRUE(task->DeleteTask());
  EXPECT_FALSE(task->TaskExists());
  task->ReleaseTask();
}

// The old Run entry, in this machine's registry: it counts as autostart, and switching autostart
// off removes it when no task could be deleted.
TEST(RunEntryOnThisMachine, CountsAsAutostartAndSwitchingOffRemovesIt) {
  Platform platform;
  platform.logonTasks = &NativeLogonTasks();
  ScopedPlatform scoped(platform);
  Registry& registry = NativeRegistry();
  auto run = registry.CreateKey(RegRoot::LocalMachine, settings::kMachineRunKey, 0xF013F);
  ASSERT_TRUE(run);
  const std::u16string command = u"\"C:\\Program Files\\Velquist\\Vel Quist.exe\" -autorun";
  const std::string bytes(reinterpret_cast<const char*>(command.c_str()), (command.size() + 1) * 2);
  ASSERT_EQ(run->SetValue(settings::kMachineRunValue, 1, bytes), 0);
  {
    TaskHolder holder;
    if (holder.task()) holder.task()->DeleteTask();  // no task: the entry is what is left
    EXPECT_TRUE(IsAutostartOn(holder));
    SetAutostart(holder, false);
    EXPECT_FALSE(IsRunEntryPresent(&registry, true));
    EXPECT_FALSE(IsAutostartOn(holder));
  }
}

}  // namespace
}  // namespace vq
