// velquist check [--machine DIR] [--json]: one whole update check of the machine, with
// progress, then the summary, the offered updates and the results page address.
#include <CLI/CLI.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <thread>

#ifdef _WIN32
#include <io.h>
#define VQ_ISATTY(fd) _isatty(fd)
#define VQ_FILENO(f) _fileno(f)
#else
#include <unistd.h>
#define VQ_ISATTY(fd) isatty(fd)
#define VQ_FILENO(f) fileno(f)
#endif

#include "base/utf.h"
#include "check_command.h"
#include "command.h"
#include "machine.h"
#include "outside/string_catalog.h"
#include "pipeline/check_gate.h"
#include "pipeline/check_run.h"
#include "platform/native_http.h"
#include "results/version_visibility.h"
#include "shell/check_outcome.h"
#include "shell/check_stages.h"
#include "update_report.h"

namespace vq::cli {
namespace {

std::atomic<int> g_interrupts{0};
extern "C" void OnInterrupt(int) { g_interrupts.fetch_add(1); }

// The info line of the main window for a reported percent; null where it keeps its text.
const char16_t* InfoTextFor(int percent) {
  if (percent <= 30) return u"4001011";
  if (percent >= 35 && percent < 70) return u"4001012";
  if (percent > 76) return u"4001013";
  return nullptr;
}

class ProgressView {
 public:
  ProgressView(bool quiet) : quiet_(quiet), terminal_(VQ_ISATTY(VQ_FILENO(stderr)) != 0) {}

  void Report(int percent) {
    std::lock_guard lock(mutex_);
    pending_.push_back(percent);
  }

  // Shows what the worker reported since the last call.
  void Flush() {
    std::vector<int> reports;
    {
      std::lock_guard lock(mutex_);
      reports.swap(pending_);
    }
    for (int p : reports) {
      if (const char16_t* id = InfoTextFor(p)) info_ = Utf16ToUtf8(GetText(id));
      if (quiet_) continue;
      if (terminal_) {
        const int filled = p * 30 / 100;
        std::fprintf(stderr, "\r[%s%s] %3d%%  %-50.50s", std::string(filled, '#').c_str(),
                     std::string(30 - filled, '.').c_str(), p, info_.c_str());
      } else {
        std::fprintf(stderr, "%d%% %s\n", p, info_.c_str());
      }
      std::fflush(stderr);
    }
  }

  void End() {
    Flush();
    if (!quiet_ && terminal_) std::fprintf(stderr, "\n");
  }

 private:
  bool quiet_;
  bool terminal_;
  std::mutex mutex_;
  std::vector<int> pending_;
  std::string info_;
};

// Ctrl-C asks the check to stop at its next safe point, where no file is being written; a
// second Ctrl-C ends at once (every file is replaced atomically, so none is left half-written).
void HandleInterrupts(bool& stopping) {
  const int n = g_interrupts.load();
  if (n >= 2) std::_Exit(130);
  if (n == 1 && !stopping) {
    stopping = true;
    std::fprintf(stderr, "\nvelquist: stopping at the next safe point (Ctrl-C again to end now)\n");
    Gate().Pause();
  }
  if (stopping && Gate().parked()) {
    std::fflush(nullptr);
    std::_Exit(130);
  }
}

}  // namespace

int RunWholeCheck(const std::string& machinePrefix, bool quiet, UpdateReport& report) {
  std::string error;
  bool usage = false;
  std::unique_ptr<Machine> machine = Machine::Open(machinePrefix, error, usage);
  if (!machine) {
    std::cerr << "velquist: " << error << "\n";
    return usage ? kExitUsage : kExitFailure;
  }
  Platform services = machine->Services(CurrentPlatform());
  services.http = &NativeHttp();
  ScopedPlatform scope(services);

  ProgressView view(quiet);
  Progress().set_percent(0);
  Progress().SetCallback([&view](int p) { view.Report(p); });
  g_interrupts = 0;
  auto previous = std::signal(SIGINT, OnInterrupt);

  std::atomic<bool> done{false};
  std::thread worker([&done] {
    RunCheck(SystemCheckStagesFactory());
    done = true;
  });
  bool stopping = false;
  while (!done) {
    view.Flush();
    HandleInterrupts(stopping);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  worker.join();
  view.End();
  Progress().SetCallback(nullptr);
  std::signal(SIGINT, previous);

  const CheckOutcome outcome = StoreCheckOutcome(CurrentPlatform().clock->NowSeconds());
  report.summary = BuildSummaryText(outcome.Stable, outcome.Beta);
  report.total = ParseLeadingInt(outcome.TotalCount);
  report.stable = outcome.Stable;
  report.beta = outcome.Beta;
  report.resultsUrl = outcome.ResultsUrl;
  ApplyHiddenVersions();  // the visibility the results window would show
  report.updates = ResultList().Snapshot();
  return kExitOk;
}

namespace {

struct Options {
  std::string machine;
  bool json = false;
};

int Run(const Options& options) {
  UpdateReport report;
  const int code = RunWholeCheck(options.machine, options.json, report);
  if (code != kExitOk) return code;
  std::cout << (options.json ? ReportJson(report) : ReportText(report));
  return kExitOk;
}

CommandRegistration registration{Command{[](CLI::App& app) -> std::function<int()> {
  auto options = std::make_shared<Options>();
  CLI::App* sub = app.add_subcommand("check", "Run one update check of the machine");
  sub->add_option("--machine", options->machine, "Wine prefix to check (default: $WINEPREFIX, else ~/.wine)");
  sub->add_flag("--json", options->json, "Print the outcome as one JSON document (no progress)");
  return [options] { return Run(*options); };
}}};

}  // namespace
}  // namespace vq::cli
