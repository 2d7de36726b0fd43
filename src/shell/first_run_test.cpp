/*
 * Exercises the first-run set-up and the autostart switch on a fake platform whose task record
 * counts creates and deletes. The tests prepare that record or an in-memory registry, pass a
 * TaskHolder to the functions under test, then read back the counters and the stored settings. The
 * holder takes its task when it is constructed, so the fake task service has to be configured
 * before that.
 */
#include "shell/first_run.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"
#include "settings/settings_keys.h"

namespace vq {
namespace {

class FirstRunTest : public ::testing::Test {
 protected:
  FakeTaskRecord& task() { return platform_.logonTasks.tasks[kTaskName]; }
  FakePlatform platform_;
};

TEST_F(FirstRunTest, FirstCheckMakesTheTaskAndStoresTheMarkers) {
  task().exists = true;  // an old task from an earlier installation is replaced
  {
    TaskHolder holder;
    FirstRunSetup(holder);
  }
  EXPECT_EQ(settings::ReadText(settings::kFirstRun), Text(u"FirstRun"));
  EXPECT_EQ(settings::ReadText(settings::kIsExit), Text(u"minimize"));
  EXPECT_EQ(task().deletes, 1);
  EXPECT_EQ(task().creates, 1);
  EXPECT_TRUE(task().exists);
  EXPECT_EQ(task().recipe.program, platform_.logonTasks.program);
  EXPECT_EQ(task().recipe.arguments, u"-autorun");
  EXPECT_EQ(task().recipe.description, u"Vel Quist Initlization");

  // A second check leaves task and markers alone.
  settings::WriteText(settings::kIsExit, settings::kIsExitProgram);
  TaskHolder holder;
  FirstRunSetup(holder);
  EXPECT_EQ(task().creates, 1);
  EXPECT_EQ(task().deletes, 1);
  // The setting was changed from "minimize" beforehand, so a repeated set-up would show here by
  // putting the old value back.
  EXPECT_EQ(settings::ReadText(settings::kIsExit), Text(u"exit program"));
}

TEST_F(FirstRunTest, WithoutATaskServiceTheMarkersAreStillStored) {
  platform_.logonTasks.available = false;
  TaskHolder holder;
  EXPECT_EQ(holder.task(), nullptr);
  FirstRunSetup(holder);
  // EnsureTask reports success although there is no task, so a missing task service does not count
  // as a failure.
  EXPECT_TRUE(EnsureTask(holder));
  EXPECT_EQ(settings::ReadText(settings::kFirstRun), Text(u"FirstRun"));
  EXPECT_FALSE(IsAutostartOn(holder));
}

TEST_F(FirstRunTest, EnsureTaskRecreatesADisabledTaskOnly) {
  task().exists = true;
  TaskHolder holder;
  EnsureTask(holder);
  EXPECT_EQ(task().creates, 0);
  // The enabled task was left alone above; once disabled it no longer satisfies EnsureTask, and
  // creates goes from 0 to 1.
  task().enabled = false;
  EnsureTask(holder);
  EXPECT_EQ(task().creates, 1);
  EXPECT_TRUE(IsAutostartOn(holder));
}

TEST_F(FirstRunTest, RunEntryCountsAsAutostartAndIsRemovedWhenNoTaskCanBe) {
  MemoryRegistry machine;
  machine.PutText(RegRoot::LocalMachine, settings::kMachineRunKey, u"Vel Quist", u"C:\\P\\Vel Quist.exe");
  platform_.logonTasks.runRegistry = &machine;
  TaskHolder holder;
  EXPECT_TRUE(IsAutostartOn(holder));
  SetAutostart(holder, false);  // no task to delete: the Run entry goes
  EXPECT_FALSE(IsAutostartOn(holder));
  SetAutostart(holder, true);
  EXPECT_TRUE(IsAutostartOn(holder));
  // Switching on went through the task: this is the first create in the test.
  EXPECT_EQ(task().creates, 1);
}

TEST(RunEntry, SixtyFourBitMachinesUseTheSixtyFourBitView) {
  MemoryRegistry machine(true);
  machine.PutText(RegRoot::LocalMachine, u"Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Run",
                  u"Vel Quist", u"x");
  EXPECT_FALSE(IsRunEntryPresent(&machine, true));  // only the 32-bit view holds it
  machine.PutText(RegRoot::LocalMachine, settings::kMachineRunKey, u"Vel Quist", u"x");
  EXPECT_TRUE(IsRunEntryPresent(&machine, true));
  DeleteRunEntry(&machine, true);
  EXPECT_FALSE(IsRunEntryPresent(&machine, true));
  // A null registry counts as having no entry.
  EXPECT_FALSE(IsRunEntryPresent(nullptr, true));
}

}  // namespace
}  // namespace vq
