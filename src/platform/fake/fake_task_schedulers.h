// Both Task Scheduler generations and the service manager, in memory, for the task logic's tests.
#pragma once

#include <map>

#include "platform/memory_registry.h"
#include "platform/task_scheduler.h"

namespace vq {

class FakeTaskSchedulers final : public TaskSchedulers {
 public:
  struct Task1 {
    TaskScheduler1::Item item;
    Text application, parameters, comment;
    std::uint32_t flags = 0;
    TaskTrigger trigger;
  };
  // The 1.0 scheduler's tasks, the 2.0 service's registrations, and what happened.
  std::map<Text, Task1> tasks1;
  std::map<Text, TaskDefinition2> tasks2;
  std::map<Text, int> states2;  // the 2.0 state of each registered task (absent: 3, ready)
  bool init1 = true, init2 = true, delete2Works = true;
  std::vector<std::uint32_t> saveResults;  // the next saves' results, in turn (then 0)
  int saves = 0, deletes1 = 0, deletes2 = 0, starts = 0;
  std::optional<int> serviceState = 4;  // running
  int major = 6;
  Text account = u"PC\\user";
  MemoryRegistry machine;

  std::unique_ptr<TaskScheduler1> NewScheduler1() override { return std::make_unique<Scheduler1>(*this); }
  std::unique_ptr<TaskService2> NewService2() override { return std::make_unique<Service2>(*this); }
  ServiceControl& Services() override { return control_; }
  Registry& MachineRegistry() override { return machine; }
  Text AccountText() override { return account; }
  int MajorVersion() override { return major; }

 private:
  class Item1 final : public TaskItem1 {
   public:
    Item1(FakeTaskSchedulers& f, Text name) : f_(f), name_(std::move(name)) {}
    void Set(const Text& application, const Text& parameters, const Text& comment, std::uint32_t flags,
             const TaskTrigger& trigger, const Text& account) override {
      task_ = Task1{{0, true, account, 1}, application, parameters, comment, flags, trigger};
    }
    std::uint32_t Save() override {
      ++f_.saves;
      std::uint32_t result = 0;
      if (!f_.saveResults.empty()) {
        result = f_.saveResults.front();
        f_.saveResults.erase(f_.saveResults.begin());
      }
      if (result == 0) f_.tasks1[name_] = task_;
      return result;
    }

   private:
    FakeTaskSchedulers& f_;
    Text name_;
    Task1 task_;
  };
  class Scheduler1 final : public TaskScheduler1 {
   public:
    explicit Scheduler1(FakeTaskSchedulers& f) : f_(f) {}
    bool Initialize() override { return f_.init1; }
    void Release() override {}
    std::optional<Item> Activate(TextView name) override {
      auto it = f_.tasks1.find(Text(name));
      if (it == f_.tasks1.end()) return std::nullopt;
      return it->second.item;
    }
    bool Delete(TextView name) override {
      ++f_.deletes1;
      return f_.tasks1.erase(Text(name)) > 0;
    }
    std::unique_ptr<TaskItem1> NewWorkItem(TextView name) override { return std::make_unique<Item1>(f_, Text(name)); }

   private:
    FakeTaskSchedulers& f_;
  };
  class Service2 final : public TaskService2 {
   public:
    explicit Service2(FakeTaskSchedulers& f) : f_(f) {}
    bool Initialize() override { return f_.init2; }
    void Release() override {}
    std::optional<int> TaskState(TextView name) override {
      if (!f_.tasks2.count(Text(name))) return std::nullopt;
      auto it = f_.states2.find(Text(name));
      return it == f_.states2.end() ? 3 : it->second;
    }
    bool Delete(TextView name) override {
      ++f_.deletes2;
      return f_.delete2Works && f_.tasks2.erase(Text(name)) > 0;
    }
    bool Register(TextView name, const TaskDefinition2& definition) override {
      f_.tasks2[Text(name)] = definition;
      return true;
    }

   private:
    FakeTaskSchedulers& f_;
  };
  class Control final : public ServiceControl {
   public:
    explicit Control(FakeTaskSchedulers& f) : f_(f) {}
    std::optional<int> QueryState(TextView) override { return f_.serviceState; }
    bool Start(TextView) override {
      ++f_.starts;
      f_.serviceState = 4;
      return true;
    }

   private:
    FakeTaskSchedulers& f_;
  };
  Control control_{*this};
};

}  // namespace vq
