// The velquist command: a thin front end over the core.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>

#include "background_detector.h"
#include "command.h"
#include "base/utf.h"
#include "platform/adapters.h"
#include "platform/browser.h"
#include "platform/crash_reporter.h"
#include "platform/main_window.h"
#include "platform/platform.h"
#include "service/service_address.h"
#include "settings/settings_keys.h"
#include "velquist_version.h"

namespace vq::cli {

std::vector<Command>& Commands() {
  static std::vector<Command> commands;
  return commands;
}

namespace {

int Run(int argc, char** argv) {
  if (HasAutorunArgument(argc, argv)) {
    SetServiceAddress(Utf16ToUtf8(ServiceBaseUrl()));
    return RunBackgroundDetector();
  }
  CLI::App app{"Velquist finds the installed programs that have newer versions."};
  app.set_version_flag("--version", std::string("velquist ") + kVelquistVersion);
  app.require_subcommand(0, 1);
  std::string service;
  app.add_option("--service", service, "update service base address for this run (instead of the ServiceUrl setting)")
      ->check([](const std::string& url) {
        return settings::IsWebAddress(Utf8ToUtf16(url), true) ? std::string() : "not an http or https base address";
      });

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

  SetServiceAddress(service.empty() ? Utf16ToUtf8(ServiceBaseUrl()) : service);
  for (auto& [sub, run] : runners)
    if (sub->parsed()) return run();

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
  vq::InstallPlatform(platform);
  return vq::cli::Run(argc, argv);
}
