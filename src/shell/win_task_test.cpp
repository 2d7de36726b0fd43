#include "shell/win_task.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"
#include "platform/fake/fake_task_schedulers.h"
#include "settings/settings_keys.h"
#include "shell/first_run.h"

namespace vq {
namespace {

const LogonTaskSpec kRecipe{"C:\\Program Files\\Vel Quist\\Vel Quist.exe", u"-autorun", u"Vel Quist Initlization",
                            kTaskFlags, LogonTaskTrigger()};

TaskScheduler1::Item Registered(std::uint32_t status, const char16_t* account, int triggers) {
  return {status, account != nullptr, account ? Text(account) : Text(), triggers};
}

TEST(CWinTask1, ExistsOnlyWhenUsableAndOurs) {
  struct Case {
    const char* what;
    TaskScheduler1::Item item;
    bool exists;
    bool deleted;  // removed so that it is made again
  };
  const Case cases[] = {
      {"usable", Registered(0, u"pc\\USER", 1), true, false},
      {"disabled", Registered(kTaskDisabled, u"PC\\user", 1), false, true},
      {"no valid trigger", Registered(kTaskNoValidTriggers, u"PC\\user", 1), false, true},
      {"another account", Registered(0, u"PC\\other", 1), false, false},
      {"account unreadable", Registered(0, nullptr, 1), false, false},
      {"no trigger", Registered(0, u"PC\\user", 0), false, false},
  };
  for (const Case& c : cases) {
    FakeTaskSchedulers f;
    f.tasks1[u"Vel Quist"].item = c.item;
    CWinTask1 task(u"Vel Quist", f);
    ASSERT_TRUE(task.InitializeTask());
    EXPECT_EQ(task.TaskExists(), c.exists) << c.what;
    EXPECT_EQ(f.tasks1.count(u"Vel Quist") == 0, c.deleted) << c.what;
  }
}

TEST(CWinTask1, CreateReplacesTheTaskWithTheRecipe) {
  FakeTaskSchedulers f;
  f.tasks1[u"Vel Quist"].item = Registered(0, u"PC\\other", 1);
  CWinTask1 task(u"Vel Quist", f);
  task.InitializeTask();
  ASSERT_TRUE(task.CreateTask(kRecipe));
  EXPECT_EQ(f.deletes1, 1);
  const auto& made = f.tasks1.at(u"Vel Quist");
  EXPECT_EQ(made.application, u"C:\\Program Files\\Vel Quist\\Vel Quist.exe");
  EXPECT_EQ(made.parameters, u"-autorun");
  EXPECT_EQ(made.comment, u"Vel Quist Initlization");
  EXPECT_EQ(made.flags, 0x2000u);
  EXPECT_EQ(made.trigger.type, 7);
  EXPECT_EQ(made.item.account, u"PC\\user");
  EXPECT_TRUE(task.TaskExists());
}

TEST(CWinTask1, ASaveRefusedByAStoppedServiceIsRetriedAfterTheRepair) {
  FakeTaskSchedulers f;
  f.serviceState = 1;  // stopped
  f.saveResults = {kServiceNotRunning};
  auto key = f.machine.CreateKey(RegRoot::LocalMachine, settings::kScheduleServiceKey, reg::kAllAccess);
  key->SetValue(settings::kScheduleStartValue, reg::kDword, std::string("\x03\0\0\0", 4));  // manual start
  CWinTask1 task(u"Vel Quist", f);
  task.InitializeTask();
  ASSERT_TRUE(task.CreateTask(kRecipe));
  EXPECT_EQ(f.saves, 2);
  EXPECT_EQ(f.starts, 1);
  EXPECT_EQ(f.tasks1.count(u"Vel Quist"), 1u);
  RegValue start;
  ASSERT_EQ(key->QueryValue(settings::kScheduleStartValue, 4, start), reg::kSuccess);
  EXPECT_EQ(start.data[0], 2);  // automatic

  // Without the service key the repair fails, and so does the creation.
  FakeTaskSchedulers broken;
  broken.saveResults = {kServiceNotRunning};
  CWinTask1 other(u"Vel Quist", broken);
  other.InitializeTask();
  EXPECT_FALSE(other.CreateTask(kRecipe));
  EXPECT_EQ(broken.saves, 1);
}

TEST(CWinTask2, CreateRegistersTheDefinitionAndASecondCallReplacesIt) {
  FakeTaskSchedulers f;
  CWinTask2 task(u"Vel Quist", f);
  ASSERT_TRUE(task.InitializeTask());
  ASSERT_TRUE(task.CreateTask(kRecipe));
  const TaskDefinition2& d = f.tasks2.at(u"Vel Quist");
  EXPECT_EQ(d.author, u"Tessevant Ltd");
  EXPECT_EQ(d.description, u"Vel Quist Initlization");
  EXPECT_EQ(d.trigger, TaskDefinition2::TriggerKind::Logon);
  EXPECT_EQ(d.startBoundary, u"2007-01-01T17:00:00");
  EXPECT_EQ(d.runLevel, 1);
  EXPECT_EQ(d.logonType, 3);
  EXPECT_EQ(d.path, u"C:\\Program Files\\Vel Quist\\Vel Quist.exe");
  EXPECT_EQ(d.arguments, u"-autorun");
  EXPECT_TRUE(task.TaskExists());
  f.states2[u"Vel Quist"] = 1;  // disabled
  EXPECT_FALSE(task.TaskExists());
  const int deletesBefore = f.deletes2;
  ASSERT_TRUE(task.CreateTask(kRecipe));
  EXPECT_EQ(f.deletes2, deletesBefore + 1);
}

TEST(CWinTask2, ADeleteTheNewServiceRefusesGoesThroughTheOldOne) {
  FakeTaskSchedulers f;
  f.delete2Works = false;
  f.tasks1[u"Vel Quist"].item = Registered(0, u"PC\\user", 1);
  CWinTask2 task(u"Vel Quist", f);
  task.InitializeTask();
  EXPECT_TRUE(task.DeleteTask());
  EXPECT_EQ(f.deletes1, 1);
  EXPECT_TRUE(f.tasks1.empty());
  EXPECT_FALSE(task.DeleteTask());  // nothing left in either
}

TEST(CWinTask, WithoutAnInitialisedSchedulerEverythingFails) {
  FakeTaskSchedulers f;
  f.init1 = f.init2 = false;
  CWinTask1 one(u"Vel Quist", f);
  CWinTask2 two(u"Vel Quist", f);
  EXPECT_FALSE(one.InitializeTask());
  EXPECT_FALSE(two.InitializeTask());
  for (CWinTask* task : {static_cast<CWinTask*>(&one), static_cast<CWinTask*>(&two)}) {
    EXPECT_FALSE(task->TaskExists());
    EXPECT_FALSE(task->CreateTask(kRecipe));
    EXPECT_FALSE(task->DeleteTask());
  }
}

TEST(DefinitionFor, ConvertsTheTriggerRecordByItsType) {
  struct Case {
    int type;
    TaskDefinition2::TriggerKind kind;
  };
  for (const Case c : {Case{7, TaskDefinition2::TriggerKind::Logon}, Case{1, TaskDefinition2::TriggerKind::Daily},
                       Case{2, TaskDefinition2::TriggerKind::Weekly}, Case{3, TaskDefinition2::TriggerKind::Monthly},
                       Case{5, TaskDefinition2::TriggerKind::None}}) {
    LogonTaskSpec recipe = kRecipe;
    recipe.trigger.type = c.type;
    recipe.trigger.typeData[0] = 3;
    recipe.trigger.typeData[1] = 0x41;
    const TaskDefinition2 d = DefinitionFor(recipe);
    EXPECT_EQ(d.trigger, c.kind) << c.type;
    EXPECT_EQ(d.startBoundary.empty(), c.kind == TaskDefinition2::TriggerKind::None) << c.type;
    if (c.type == 1) {
      EXPECT_EQ(d.daysInterval, 3);
    }
    if (c.type == 2) {
      EXPECT_EQ(d.daysOfWeek, 0x41);
    }
  }
}

// The holder picks the generation by the platform's major version, and the first check makes
// the program's own task through it.
TEST(TaskHolder, ChoosesTheSchedulerByTheVersionAndTheFirstRunMakesTheTask) {
  for (int major : {5, 6, 10}) {
    FakePlatform platform;
    FakeTaskSchedulers f;
    f.major = major;
    struct Tasks final : LogonTasks {
      FakeTaskSchedulers* f;
      std::unique_ptr<LogonTask> Open(TextView) override { return nullptr; }
      std::filesystem::path ProgramPath() override { return "C:\\P\\Vel Quist.exe"; }
      Registry* RunEntryRegistry() override { return nullptr; }
      TaskSchedulers* Schedulers() override { return f; }
    } tasks;
    tasks.f = &f;
    CurrentPlatform().logonTasks = &tasks;
    {
      TaskHolder holder;
      FirstRunSetup(holder);
      EXPECT_TRUE(IsAutostartOn(holder)) << major;
    }
    if (major < 6) {
      EXPECT_EQ(f.tasks1.count(u"Vel Quist"), 1u);
      EXPECT_TRUE(f.tasks2.empty());
    } else {
      EXPECT_EQ(f.tasks2.at(u"Vel Quist").path, u"C:\\P\\Vel Quist.exe");
      EXPECT_TRUE(f.tasks1.empty());
    }
  }
}

}  // namespace
}  // namespace vq
