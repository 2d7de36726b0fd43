#include "shell/win_task.h"

#include <cstdio>

#include "platform/registry.h"
#include "settings/settings_keys.h"

namespace vq {
namespace {

constexpr char16_t kScheduleService[] = u"Schedule";
constexpr std::uint32_t kScheduleKeyAccess = 0x2001F;  // read and write

}  // namespace

TaskTrigger LogonTaskTrigger() {
  TaskTrigger t;
  t.beginYear = 2007, t.beginMonth = 1, t.beginDay = 1;
  t.endYear = 2050, t.endMonth = 9, t.endDay = 1;  // not in force: no end-date flag
  t.startHour = 17, t.startMinute = 0;
  t.type = 7;
  t.typeData[0] = 1, t.typeData[1] = 2;
  return t;
}

// --- Task Scheduler 1.0 ---

CWinTask1::CWinTask1(Text name, TaskSchedulers& platform) : CWinTask(std::move(name)), platform_(platform) {}

bool CWinTask1::InitializeTask() {
  ReleaseTask();
  auto scheduler = platform_.NewScheduler1();
  if (!scheduler || !scheduler->Initialize()) return false;
  scheduler_ = std::move(scheduler);
  return true;
}

void CWinTask1::ReleaseTask() {
  if (scheduler_) scheduler_->Release();
  scheduler_.reset();
}

bool CWinTask1::TaskExists() {
  if (!scheduler_) return false;
  const auto item = scheduler_->Activate(name_);
  if (!item) return false;
  // A disabled task, or one without a valid trigger, is removed so that it is made again.
  if (item->status == kTaskDisabled || item->status == kTaskNoValidTriggers) {
    DeleteTask();
    return false;
  }
  if (!item->accountRead || !EqualsNoCase(item->account, platform_.AccountText())) return false;
  return item->triggers > 0;
}

bool CWinTask1::DeleteTask() { return scheduler_ && scheduler_->Delete(name_); }

bool CWinTask1::CreateTask(const LogonTaskSpec& recipe) {
  if (!scheduler_) return false;
  if (scheduler_->Activate(name_)) DeleteTask();
  auto item = scheduler_->NewWorkItem(name_);
  if (!item) return false;
  item->Set(recipe.program.u16string(), recipe.arguments, recipe.description, recipe.flags, recipe.trigger,
            platform_.AccountText());
  if (item->Save() == kServiceNotRunning) {
    if (!RepairScheduleService(platform_)) return false;
    item->Save();
  }
  return true;  // other save failures count as made, as the scheduler reports them later
}

// --- Task Scheduler 2.0 ---

CWinTask2::CWinTask2(Text name, TaskSchedulers& platform) : CWinTask(std::move(name)), platform_(platform) {}

bool CWinTask2::InitializeTask() {
  ReleaseTask();
  auto service = platform_.NewService2();
  if (!service || !service->Initialize()) return false;
  service_ = std::move(service);
  return true;
}

void CWinTask2::ReleaseTask() {
  if (service_) service_->Release();
  service_.reset();
}

bool CWinTask2::TaskExists() {
  if (!service_) return false;
  const auto state = service_->TaskState(name_);
  return state && *state != 1;
}

bool CWinTask2::DeleteTask() {
  if (!service_) return false;
  if (service_->Delete(name_)) return true;
  // A task made by the older scheduler may be deletable only through it.
  CWinTask1 older(name_, platform_);
  if (!older.InitializeTask()) return false;
  const bool deleted = older.DeleteTask();
  older.ReleaseTask();
  return deleted;
}

TaskDefinition2 DefinitionFor(const LogonTaskSpec& recipe) {
  TaskDefinition2 d;
  d.author = u"Tessevant Ltd";
  d.description = recipe.description;
  const TaskTrigger& t = recipe.trigger;
  switch (t.type) {
    case 7: d.trigger = TaskDefinition2::TriggerKind::Logon; break;
    case 1:
      d.trigger = TaskDefinition2::TriggerKind::Daily;
      d.daysInterval = t.typeData[0];
      break;
    case 2:
      d.trigger = TaskDefinition2::TriggerKind::Weekly;
      d.weeksInterval = t.typeData[0];
      d.daysOfWeek = t.typeData[1];
      break;
    case 3:
      d.trigger = TaskDefinition2::TriggerKind::Monthly;
      d.daysOfMonth = t.monthlyDays;
      d.monthsOfYear = t.monthlyMonths;
      break;
    default: d.trigger = TaskDefinition2::TriggerKind::None; break;
  }
  if (d.trigger != TaskDefinition2::TriggerKind::None) {
    char boundary[32];
    std::snprintf(boundary, sizeof boundary, "%04d-%02d-%02dT%02d:%02d:00", t.beginYear % 10000, t.beginMonth % 100,
                  t.beginDay % 100, t.startHour % 100, t.startMinute % 100);
    for (const char* c = boundary; *c; ++c) d.startBoundary.push_back(static_cast<char16_t>(*c));
  }
  d.path = recipe.program.u16string();
  d.arguments = recipe.arguments;
  return d;
}

bool CWinTask2::CreateTask(const LogonTaskSpec& recipe) {
  if (!service_) return false;
  DeleteTask();
  return service_->Register(name_, DefinitionFor(recipe));
}

// --- The service ---

bool RepairScheduleService(TaskSchedulers& platform) {
  bool keyDone = false;
  if (auto key = platform.MachineRegistry().OpenKey(RegRoot::LocalMachine, settings::kScheduleServiceKey,
                                                    kScheduleKeyAccess)) {
    keyDone = true;
    RegValue value;
    if (key->QueryValue(settings::kScheduleStartValue, 4, value) == reg::kSuccess && value.data.size() >= 4) {
      const std::uint32_t start = static_cast<unsigned char>(value.data[0]) |
                                  static_cast<unsigned char>(value.data[1]) << 8 |
                                  static_cast<unsigned char>(value.data[2]) << 16 |
                                  static_cast<std::uint32_t>(static_cast<unsigned char>(value.data[3])) << 24;
      if (start != settings::kScheduleAutomaticStart) {
        std::string automatic(4, '\0');
        automatic[0] = static_cast<char>(settings::kScheduleAutomaticStart);
        keyDone = key->SetValue(settings::kScheduleStartValue, reg::kDword, automatic) == reg::kSuccess;
      }
    }
  }
  const auto state = platform.Services().QueryState(kScheduleService);
  if (!state) {
    std::fputs("\nGet Service state error.\n", stdout);
    return false;
  }
  const bool running = *state != 1 || platform.Services().Start(kScheduleService);
  return running && keyDone;
}

std::unique_ptr<CWinTask> MakeWinTask(Text name, TaskSchedulers& platform) {
  std::unique_ptr<CWinTask> task;
  if (platform.MajorVersion() < 6)
    task = std::make_unique<CWinTask1>(std::move(name), platform);
  else
    task = std::make_unique<CWinTask2>(std::move(name), platform);
  task->InitializeTask();
  return task;
}

}  // namespace vq
