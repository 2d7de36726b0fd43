/*
 * Starts the windowed program, from the command line to the closing of the main window.
 * InitInstance installs the platform services first, since the steps after it rely on them, and
 * then uses a named mutex to see whether another instance runs. If one does, HandOver passes the
 * request to its window and this process ends. Otherwise RunMainWindow opens the machine, builds
 * the check engine on it and runs the dialog, with the results, settings and self-refresh
 * functions plugged in.
 */
#include "velquist_app.h"
#include "velquist_app_version.h"

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "base/utf.h"
#include "outside/setting_store.h"
#include "outside/string_catalog.h"
#include "platform/adapters.h"
#include "platform/browser.h"
#include "platform/crash_reporter.h"
#include "platform/machine.h"
#include "platform/main_window.h"
#include "platform/native_http.h"
#include "platform/platform.h"
#include "platform/win32/ui/win32_handles.h"
#include "platform/win32/ui/win32_images.h"
#include "platform/win32/ui/win32_ui_host.h"
#include "results/results_window.h"
#include "results/version_visibility.h"
#include "service/service_address.h"
#include "settings/setting_dlg.h"
#include "settings/settings_keys.h"
#include "shell/check_engine.h"
#include "shell/self_refresh.h"
#include "shell/velquist_dlg.h"
#include "ui/window_state.h"

namespace vq::app {
namespace {

// Copies unit by unit; wchar_t is 16 bits on Windows, so surrogate pairs come through whole.
std::wstring W(TextView text) { return std::wstring(text.begin(), text.end()); }

void InstallBasePlatform() {
  Platform platform;
  platform.clock = &SystemClock();
  platform.paths = &NativeAppPaths();
  platform.settingStore = &NativeSettingStore();
  platform.logonTasks = &NativeLogonTasks();
  platform.adapters = &NativeNetworkAdapters();
  platform.windows = &NativeWindowMessenger();
  platform.processes = &NativeProcesses();
  platform.browser = &NativeBrowser();
  platform.http = &NativeHttp();
  InstallPlatform(platform);
}

}  // namespace

int CVelquistApp::InitInstance() {
  INITCOMMONCONTROLSEX controls{sizeof(controls), 0xFF | ICC_LINK_CLASS};
  InitCommonControlsEx(&controls);
  InstallBasePlatform();
  InstallCrashReporter();

  ui::IsSeparate() = CXCIsSeparate();
  // The two modes use different names, so one does not block the other. The handle is held until
  // InitInstance returns, which covers the main window's life. GetLastError must be read before
  // another system call replaces its value.
  win32::UniqueHandle mutex(CreateMutexW(nullptr, TRUE, ui::IsSeparate() == 1 ? L"soft ware" : L"software"));
  if (mutex && GetLastError() == ERROR_ALREADY_EXISTS) {
    // Lets go of the name before the handover; if that fails, this instance goes on without
    // holding the mutex.
    mutex.reset();
    if (HandOver()) return 0;
    // No window with that title yet: run as an instance of its own.
  }
  const int result = RunMainWindow();
  return result;
}

bool CVelquistApp::HandOver() {
  // The window is found by its title, so this text must equal the one the running instance shows.
  const Text title = GetText(ui::IsSeparate() == 1 ? u"4000006" : u"4000001");
  HWND running = FindWindowW(nullptr, W(title).c_str());
  if (!running) return false;
  if (commandLine_.find(u"-autorun customize") != Text::npos) {
    // SendMessageW returns only after the other instance has handled the message.
    SendMessageW(running, ui::kOpenResultsWindowMessage, 0, 0);
  } else if (IsIconic(running)) {
    ShowWindow(running, SW_SHOWNORMAL);
  } else {
    SendMessageW(running, WM_SYSCOMMAND, ui::kShowWindowCommand, 0);
  }
  return true;
}

int CVelquistApp::RunMainWindow() {
  SetServiceAddress(Utf16ToUtf8(ServiceBaseUrl()));
  std::string error;
  bool usage = false;
  std::unique_ptr<Machine> machine = OpenMachine("", error, usage);
  if (!machine) {
    MessageBoxW(nullptr, W(Utf8ToUtf16(error)).c_str(), W(GetText(u"4000006")).c_str(), MB_ICONERROR);
    return 1;
  }
  win32::Win32UiHost::SetAddressOpener([](TextView url) { return NativeBrowser().OpenUrl(url); });
  win32::GdiplusSession images;  // the image library, for the main window's life
  // Locals die in reverse order: the window before the check control, that before the engine, and
  // the engine before the machine it was built from. Keep this order of declaration.
  CheckEngine engine(machine->Services(CurrentPlatform()));
  CheckOptions options;
  options.refreshPendingCounts = [] {
    // Looked up at each call, and skipped when the platform has no window messenger.
    if (auto* windows = CurrentPlatform().windows)
      windows->SendToWindowClass(kIntegratorWindowClass, kIntegratorMessage, kIntegratorCountsChanged, 0);
  };
  EngineCheckControl check(engine, options);
  MainWindowServices services = MainWindowServices::Defaults();
  services.runResults = RunResultsWindow;
  services.runSettings = RunSettingsDialog;
  services.selfRefresh = [](TextView product, bool automatic) {
    return SelfRefresh(product, automatic, Utf8ToUtf16(VELQUIST_VERSION_TEXT));
  };
  CVelquistDlg window(check, commandLine_, std::move(services));
  win32::Win32UiHost::RunMainDialog(ui::kMainDialogTemplate, window);
  return 0;
}

}  // namespace vq::app

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // The whole command line, the program's own path included: the modes are found anywhere in it.
  const wchar_t* line = GetCommandLineW();
  vq::app::CVelquistApp app(vq::Text(reinterpret_cast<const char16_t*>(line)));
  return app.InitInstance();
}
