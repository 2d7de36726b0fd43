// Log-on tasks for tests: one task per name, kept in memory.
#pragma once

#include <map>

#include "platform/logon_task.h"
#include "platform/memory_registry.h"

namespace vq {

// Keeps one record per task name, which outlives the task objects opened on it, so a test can
// prepare a record beforehand and inspect it afterwards. Each opened task works directly on its
// record by reference and must not outlive the owning fake.
struct FakeTaskRecord {
  bool exists = false;
  bool enabled = true;
  LogonTaskSpec recipe;
  int creates = 0;
  int deletes = 0;
};

class FakeLogonTasks final : public LogonTasks {
 public:
  std::unique_ptr<LogonTask> Open(TextView name) override {
    if (!available) return nullptr;
    // The first Open of a name inserts a record that does not exist yet as a task. Map references
    // stay valid when other names are added.
    return std::make_unique<Task>(tasks[Text(name)]);
  }
  std::filesystem::path ProgramPath() override { return program; }
  Registry* RunEntryRegistry() override { return runRegistry; }

  bool available = true;  // false: the build has no task service
  std::filesystem::path program = "C:/Program Files/Vel Quist/Vel Quist.exe";
  Registry* runRegistry = nullptr;
  std::map<Text, FakeTaskRecord> tasks;

 private:
  class Task final : public LogonTask {
   public:
    explicit Task(FakeTaskRecord& record) : r_(record) {}
    // A disabled task counts as absent here, though DeleteTask still finds it.
    bool TaskExists() override { return r_.exists && r_.enabled; }
    bool DeleteTask() override {
      ++r_.deletes;
      const bool was = r_.exists;
      r_.exists = false;
      return was;
    }
    bool CreateTask(const LogonTaskSpec& recipe) override {
      ++r_.creates;
      // The whole record is replaced, so both counters are carried over by hand.
      r_ = FakeTaskRecord{true, true, recipe, r_.creates, r_.deletes};
      return true;
    }

   private:
    FakeTaskRecord& r_;
  };
};

}  // namespace vq
