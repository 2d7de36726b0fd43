// The velquist command: a thin front end over the core.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>

#include "command.h"
#include "platform/platform.h"
#include "velquist_version.h"

namespace vq::cli {

std::vector<Command>& Commands() {
  static std::vector<Command> commands;
  return commands;
}

namespace {

int Run(int argc, char** argv) {
  CLI::App app{"Velquist finds the installed programs that have newer versions."};
  app.set_version_flag("--version", std::string("velquist ") + kVelquistVersion);
  app.require_subcommand(0, 1);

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

  for (auto& [sub, run] : runners)
    if (sub->parsed()) return run();

  std::cout << app.help();
  return kExitOk;
}

}  // namespace
}  // namespace vq::cli

int main(int argc, char** argv) {
  vq::Platform platform;
  platform.clock = &vq::SystemClock();
  platform.paths = &vq::NativeAppPaths();
  platform.settingStore = &vq::NativeSettingStore();
  platform.logonTasks = &vq::NativeLogonTasks();
  vq::InstallPlatform(platform);
  return vq::cli::Run(argc, argv);
}
