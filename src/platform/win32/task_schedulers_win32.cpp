// The Task Scheduler 1.0 (mstask) and 2.0 (taskschd) interfaces and the service manager.
#include <windows.h>

#include <initguid.h>
#include <mstask.h>
#include <oleauto.h>
#include <taskschd.h>

#include <memory>
#include <string>

#include "platform/win32/com_ptr.h"
#include "platform/win32/task_schedulers_win32.h"
#include "platform/win32/win32_machine.h"

namespace vq {
namespace {

std::wstring Wide(TextView text) { return std::wstring(text.begin(), text.end()); }
Text FromWide(const wchar_t* text) { return text ? Text(reinterpret_cast<const char16_t*>(text)) : Text(); }

// A BSTR owned for one call.
class Bstr {
 public:
  explicit Bstr(TextView text) : b_(SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()),
                                                      static_cast<UINT>(text.size()))) {}
  ~Bstr() { SysFreeString(b_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  operator BSTR() const { return b_; }

 private:
  BSTR b_;
};

// An empty VARIANT (VT_EMPTY), or one holding a text.
class Variant {
 public:
  Variant() { VariantInit(&v_); }
  explicit Variant(TextView text) : Variant() {
    v_.vt = VT_BSTR;
    v_.bstrVal = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()), static_cast<UINT>(text.size()));
  }
  ~Variant() { VariantClear(&v_); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  operator VARIANT() const { return v_; }

 private:
  VARIANT v_;
};

class Item1 final : public TaskItem1 {
 public:
  explicit Item1(ComPtr<ITask> task) : task_(std::move(task)) {}
  void Set(const Text& application, const Text& parameters, const Text& comment, std::uint32_t flags,
           const TaskTrigger& t, const Text& account) override {
    task_->SetApplicationName(Wide(application).c_str());
    task_->SetParameters(Wide(parameters).c_str());
    task_->SetComment(Wide(comment).c_str());
    WORD index = 0;
    ComPtr<ITaskTrigger> trigger;
    if (SUCCEEDED(task_->CreateTrigger(&index, trigger.Put())) && trigger) {
      TASK_TRIGGER record{};
      record.cbTriggerSize = sizeof record;
      record.wBeginYear = t.beginYear, record.wBeginMonth = t.beginMonth, record.wBeginDay = t.beginDay;
      record.wEndYear = t.endYear, record.wEndMonth = t.endMonth, record.wEndDay = t.endDay;
      record.wStartHour = t.startHour, record.wStartMinute = t.startMinute;
      record.MinutesDuration = t.durationMinutes, record.MinutesInterval = t.intervalMinutes;
      record.rgFlags = t.flags;
      record.TriggerType = static_cast<TASK_TRIGGER_TYPE>(t.type);
      record.Type.Weekly.WeeksInterval = t.typeData[0];
      record.Type.Weekly.rgfDaysOfTheWeek = t.typeData[1];
      record.wRandomMinutesInterval = t.randomMinutesInterval;
      trigger->SetTrigger(&record);
    }
    task_->SetFlags(flags);
    task_->SetAccountInformation(Wide(account).c_str(), nullptr);
  }
  std::uint32_t Save() override {
    ComPtr<IPersistFile> file = task_.As<IPersistFile>(IID_IPersistFile);
    if (!file) return static_cast<std::uint32_t>(E_NOINTERFACE);
    const HRESULT hr = file->Save(nullptr, TRUE);
    return SUCCEEDED(hr) ? 0 : static_cast<std::uint32_t>(hr);
  }

 private:
  ComPtr<ITask> task_;
};

class Scheduler1 final : public TaskScheduler1 {
 public:
  bool Initialize() override {
    com_ = std::make_unique<ComScope>();
    if (!com_->ok() || FAILED(CoCreateInstance(CLSID_CTaskScheduler, nullptr, CLSCTX_INPROC_SERVER,
                                               IID_ITaskScheduler, scheduler_.PutVoid()))) {
      Release();
      return false;
    }
    return true;
  }
  void Release() override {
    scheduler_.Reset();
    com_.reset();
  }
  std::optional<Item> Activate(TextView name) override {
    ComPtr<ITask> task = ActivateTask(name);
    if (!task) return std::nullopt;
    Item item;
    HRESULT status = S_OK;
    if (SUCCEEDED(task->GetStatus(&status))) item.status = static_cast<std::uint32_t>(status);
    LPWSTR account = nullptr;
    if (SUCCEEDED(task->GetAccountInformation(&account))) {
      item.accountRead = true;
      item.account = FromWide(account);
      CoTaskMemFree(account);
    }
    WORD triggers = 0;
    if (SUCCEEDED(task->GetTriggerCount(&triggers))) item.triggers = triggers;
    return item;
  }
  bool Delete(TextView name) override {
    return scheduler_ && SUCCEEDED(scheduler_->Delete(Wide(name).c_str()));
  }
  std::unique_ptr<TaskItem1> NewWorkItem(TextView name) override {
    if (!scheduler_) return nullptr;
    ComPtr<ITask> task;
    if (FAILED(scheduler_->NewWorkItem(Wide(name).c_str(), CLSID_CTask, IID_ITask,
                                       reinterpret_cast<IUnknown**>(task.Put()))))
      return nullptr;
    return std::make_unique<Item1>(std::move(task));
  }

 private:
  ComPtr<ITask> ActivateTask(TextView name) {
    ComPtr<ITask> task;
    if (scheduler_) scheduler_->Activate(Wide(name).c_str(), IID_ITask, reinterpret_cast<IUnknown**>(task.Put()));
    return task;
  }
  std::unique_ptr<ComScope> com_;
  ComPtr<ITaskScheduler> scheduler_;
};

class Service2 final : public TaskService2 {
 public:
  bool Initialize() override {
    com_ = std::make_unique<ComScope>();
    if (!com_->ok()) return Fail();
    if (FAILED(CoCreateInstance(CLSID_TaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskService,
                                service_.PutVoid())))
      return Fail();
    Variant none;
    if (FAILED(service_->Connect(none, none, none, none))) return Fail();
    Bstr root(u"\\");
    if (FAILED(service_->GetFolder(root, folder_.Put()))) return Fail();
    return true;
  }
  void Release() override {
    folder_.Reset();
    service_.Reset();
    com_.reset();
  }
  std::optional<int> TaskState(TextView name) override {
    if (!folder_) return std::nullopt;
    ComPtr<IRegisteredTask> task;
    Bstr path(name);
    if (FAILED(folder_->GetTask(path, task.Put())) || !task) return std::nullopt;
    TASK_STATE state = TASK_STATE_UNKNOWN;
    if (FAILED(task->get_State(&state))) return std::nullopt;
    return static_cast<int>(state);
  }
  bool Delete(TextView name) override {
    Bstr path(name);
    return folder_ && SUCCEEDED(folder_->DeleteTask(path, 0));
  }
  bool Register(TextView name, const TaskDefinition2& d) override {
    if (!service_ || !folder_) return false;
    ComPtr<ITaskDefinition> definition;
    if (FAILED(service_->NewTask(0, definition.Put()))) return false;
    Describe(*definition.Get(), d);
    if (!AddTrigger(*definition.Get(), d) && d.trigger != TaskDefinition2::TriggerKind::None) return false;
    if (!AddAction(*definition.Get(), d)) return false;
    Bstr path(name);
    Variant none, sddl(u"");
    ComPtr<IRegisteredTask> registered;
    return SUCCEEDED(folder_->RegisterTaskDefinition(path, definition.Get(), TASK_CREATE_OR_UPDATE, none, none,
                                                     TASK_LOGON_INTERACTIVE_TOKEN, sddl, registered.Put()));
  }

 private:
  bool Fail() {
    Release();
    return false;
  }
  static void Describe(ITaskDefinition& definition, const TaskDefinition2& d) {
    ComPtr<IRegistrationInfo> info;
    if (SUCCEEDED(definition.get_RegistrationInfo(info.Put())) && info) {
      Bstr author(d.author), description(d.description);
      info->put_Author(author);
      info->put_Description(description);
    }
    ComPtr<IPrincipal> principal;
    if (SUCCEEDED(definition.get_Principal(principal.Put())) && principal) {
      principal->put_LogonType(static_cast<TASK_LOGON_TYPE>(d.logonType));
      principal->put_RunLevel(static_cast<TASK_RUNLEVEL_TYPE>(d.runLevel));
    }
    ComPtr<ITaskSettings> settings;
    if (SUCCEEDED(definition.get_Settings(settings.Put())) && settings) {
      settings->put_StopIfGoingOnBatteries(d.stopOnBatteries ? VARIANT_TRUE : VARIANT_FALSE);
      settings->put_DisallowStartIfOnBatteries(d.disallowStartOnBatteries ? VARIANT_TRUE : VARIANT_FALSE);
      settings->put_AllowDemandStart(d.allowDemandStart ? VARIANT_TRUE : VARIANT_FALSE);
      settings->put_StartWhenAvailable(d.startWhenAvailable ? VARIANT_TRUE : VARIANT_FALSE);
      settings->put_MultipleInstances(static_cast<TASK_INSTANCES_POLICY>(d.multipleInstances));
    }
  }
  static bool AddTrigger(ITaskDefinition& definition, const TaskDefinition2& d) {
    using Kind = TaskDefinition2::TriggerKind;
    TASK_TRIGGER_TYPE2 type;
    switch (d.trigger) {
      case Kind::Logon: type = TASK_TRIGGER_LOGON; break;
      case Kind::Daily: type = TASK_TRIGGER_DAILY; break;
      // The headers of this toolchain lack the weekly and monthly trigger interfaces, so such a
      // trigger could not get its days: it is refused rather than registered wrong. The
      // program's own task is a log-on one.
      default: return false;
    }
    ComPtr<ITriggerCollection> triggers;
    ComPtr<ITrigger> trigger;
    if (FAILED(definition.get_Triggers(triggers.Put())) || FAILED(triggers->Create(type, trigger.Put()))) return false;
    Bstr boundary(d.startBoundary);
    trigger->put_StartBoundary(boundary);
    if (d.trigger == Kind::Daily)
      if (auto daily = trigger.As<IDailyTrigger>(IID_IDailyTrigger)) daily->put_DaysInterval(static_cast<short>(d.daysInterval));
    return true;
  }
  static bool AddAction(ITaskDefinition& definition, const TaskDefinition2& d) {
    ComPtr<IActionCollection> actions;
    ComPtr<IAction> action;
    if (FAILED(definition.get_Actions(actions.Put())) || FAILED(actions->Create(TASK_ACTION_EXEC, action.Put())))
      return false;
    auto exec = action.As<IExecAction>(IID_IExecAction);
    if (!exec) return false;
    Bstr path(d.path), arguments(d.arguments);
    return SUCCEEDED(exec->put_Path(path)) && SUCCEEDED(exec->put_Arguments(arguments));
  }

  std::unique_ptr<ComScope> com_;
  ComPtr<ITaskService> service_;
  ComPtr<ITaskFolder> folder_;
};

class Win32ServiceControl final : public ServiceControl {
 public:
  std::optional<int> QueryState(TextView service) override {
    auto handles = Open(service);
    if (!handles) return std::nullopt;
    SERVICE_STATUS status{};
    const bool ok = QueryServiceStatus(handles->service, &status);
    Close(*handles);
    if (!ok) return std::nullopt;
    return static_cast<int>(status.dwCurrentState);
  }
  bool Start(TextView service) override {
    auto handles = Open(service);
    if (!handles) return false;
    const bool ok = StartServiceW(handles->service, 0, nullptr) != 0;
    Close(*handles);
    return ok;
  }

 private:
  struct Handles {
    SC_HANDLE manager, service;
  };
  static std::optional<Handles> Open(TextView name) {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!manager) return std::nullopt;
    SC_HANDLE service = OpenServiceW(manager, Wide(name).c_str(), SERVICE_QUERY_STATUS | SERVICE_START);
    if (!service) {
      CloseServiceHandle(manager);
      return std::nullopt;
    }
    return Handles{manager, service};
  }
  static void Close(const Handles& h) {
    CloseServiceHandle(h.service);
    CloseServiceHandle(h.manager);
  }
};

class Win32TaskSchedulers final : public TaskSchedulers {
 public:
  std::unique_ptr<TaskScheduler1> NewScheduler1() override { return std::make_unique<Scheduler1>(); }
  std::unique_ptr<TaskService2> NewService2() override { return std::make_unique<Service2>(); }
  ServiceControl& Services() override { return services_; }
  Registry& MachineRegistry() override { return NativeRegistry(); }
  Text AccountText() override {
    wchar_t computer[512] = {}, user[512] = {};
    DWORD computerSize = 512, userSize = 512;
    if (!GetComputerNameW(computer, &computerSize) || !GetUserNameW(user, &userSize)) return {};
    return FromWide(computer) + u"\\" + FromWide(user);
  }
  int MajorVersion() override { return static_cast<int>(GetVersion() & 0xFF); }

 private:
  Win32ServiceControl services_;
};

}  // namespace

TaskSchedulers& NativeTaskSchedulers() {
  static Win32TaskSchedulers schedulers;
  return schedulers;
}

}  // namespace vq
