// velquist status: what the main window shows when it opens: the stored summary, the time of
// the last check, and whether it is still fresh; and whether the program starts at log-on.
#include <CLI/CLI.hpp>

#include <ctime>
#include <iostream>

#include "base/utf.h"
#include "command.h"
#include "platform/platform.h"
#include "outside/string_catalog.h"
#include "logon_start.h"
#include "machine_choice.h"
#include "output_text.h"
#include "shell/check_engine.h"
#include "shell/check_outcome.h"
#include "shell/first_run.h"
#include "shell/task_holder.h"

namespace vq::cli {
namespace {

std::string UtcTime(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
#ifdef _WIN32
  gmtime_s(&tm, &t);
#else
  gmtime_r(&t, &tm);
#endif
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S UTC", &tm);
  return buffer;
}

// The first check makes the log-on task; a scheduler that refuses it leaves this "off", and so
// does an entry whose program is gone (it is named).
void PrintLogonStart() { std::cout << LogonStartText() << "\n"; }

int PrintStatus() {
  const auto now = CurrentPlatform().clock->NowSeconds();
  const StoredOutcome o = ReadStoredOutcome(now);
  if (o.IsFirst) {
    std::cout << "No check has run yet.\n";
    PrintLogonStart();
    return kExitOk;
  }
  // A check that failed at the service stored zero counts; they do not mean "up to date".
  const Text problem = StoredProblemTextId();
  std::cout << Utf16ToUtf8(problem.empty() ? BuildSummaryText(static_cast<int>(o.LastStableCount),
                                                              static_cast<int>(o.LastBetaCount))
                                           : GetText(problem))
            << "\n";
  std::cout << "Last check: " << UtcTime(o.LastCheckTime) << (o.Stale ? " (stale: older than 12 hours)" : " (fresh)")
            << "\n";
  if (!o.SavedResultsUrl.empty()) std::cout << "Results page: " << TerminalText(Utf16ToUtf8(o.SavedResultsUrl)) << "\n";
  PrintLogonStart();
  return kExitOk;
}

struct Options {
  std::string machine;
  bool all = false;
};

int Run(const Options& o) {
  if (o.all) return RunOnAllMachines("read", false, [](const MachineLocation&) { return PrintStatus(); });
  const MachineLocation where = ChooseMachine(o.machine);
  if (!KnownMachine(where)) return kExitUsage;
  MachineScope scope(where.prefix);
  return PrintStatus();
}

CommandRegistration registration{Command{[](CLI::App& app) -> std::function<int()> {
  auto o = std::make_shared<Options>();
  CLI::App* sub = app.add_subcommand("status", "Show the outcome of the last check and whether it is still fresh");
  AddMachineOptions(sub, o->machine, &o->all, "read", false);
  return [o] { return Run(*o); };
}}};

}  // namespace
}  // namespace vq::cli
