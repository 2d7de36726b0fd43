// The velquist command: a thin front end over the core.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "background_detector.h"
#include "command.h"
#include "machine_choice.h"
#include "base/utf.h"
#include "platform/adapters.h"
#include "platform/browser.h"
#include "platform/crash_reporter.h"
#include "platform/main_window.h"
#include "platform/native_http.h"
#include "platform/platform.h"
#include "service/service_address.h"
#include "settings/settings_keys.h"
#include "velquist_version.h"

namespace vq::cli {

// Registrations run during static initialization, whose order across source files is not fixed; a
// function-local static exists from the first call, whichever comes first.
std::vector<Command>& Commands() {
  static std::vector<Command> commands;
  return commands;
}

namespace {
std::string g_serviceOverride;
int g_timeoutSeconds = 0;  // 0: the usual waits
}  // namespace

void UseServiceAddress() {
  SetServiceAddress(g_serviceOverride.empty() ? Utf16ToUtf8(ServiceBaseUrl()) : g_serviceOverride);
  if (g_timeoutSeconds > 0) {
    // Each wait (connect, send, answer) is cut to the given time; none is made longer.
    ServiceTimeouts t = CurrentServiceTimeouts();
    const int s = g_timeoutSeconds;
    t.soapConnectSeconds = std::min(t.soapConnectSeconds, s);
    t.soapSendSeconds = std::min(t.soapSendSeconds, s);
    t.soapReceiveSeconds = std::min(t.soapReceiveSeconds, s);
    t.httpConnectMs = std::min(t.httpConnectMs, s * 1000);
    t.httpTransferMs = std::min(t.httpTransferMs, s * 1000);
    SetServiceTimeouts(t);
  }
}

namespace {

int Run(int argc, char** argv) {
  if (HasAutorunArgument(argc, argv)) {
    UseDefaultMachine();
    UseServiceAddress();
    return RunBackgroundDetector();
  }
  CLI::App app{"Velquist finds the installed programs that have newer versions."};
  app.set_version_flag("--version", std::string("velquist ") + kVelquistVersion);
  app.require_subcommand(0, 1);
  app.fallthrough();  // --service and --timeout are taken after the subcommand's name too
  app.add_option("--service", g_serviceOverride,
                 "update service base address for this run (instead of the ServiceUrl setting)")
      ->check([](const std::string& url) {
        return settings::IsWebAddress(Utf8ToUtf16(url), true) ? std::string() : "not an http or https base address";
      });
  app.add_option("--timeout", g_timeoutSeconds,
                 "longest wait in seconds for each connection to and answer of the update service in this run")
      ->check(CLI::Range(1, 600));

  std::vector<std::pair<CLI::App*, std::function<int()>>> runners;
  for (auto& command : Commands()) {
    const std::size_t before = app.get_subcommands({}).size();
    auto run = command.attach(app);
    const auto subs = app.get_subcommands({});
    if (subs.size() > before) runners.emplace_back(subs.back(), std::move(run));
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? kExitOk : kExitUsage;
  }

  // The stored address is read only by the commands that talk to the service (UseServiceAddress),
  // so the others never open the store.
  for (auto& [sub, run] : runners)
    if (sub->parsed()) {
      UseDefaultMachine();  // the data of the machine a command names none for
      return run();
    }

  std::cout << app.help();
  return kExitOk;
}

}  // namespace
}  // namespace vq::cli

int main(int argc, char** argv) {
  vq::InstallCrashReporter();
  vq::Platform platform;
  platform.clock = &vq::SystemClock();
  platform.paths = &vq::NativeAppPaths();
  platform.settingStore = &vq::NativeSettingStore();
  platform.logonTasks = &vq::NativeLogonTasks();
  platform.adapters = &vq::NativeNetworkAdapters();
  platform.windows = &vq::NativeWindowMessenger();
  platform.browser = &vq::NativeBrowser();
  platform.http = &vq::NativeHttp();
  vq::InstallPlatform(platform);
  return vq::cli::Run(argc, argv);
}
