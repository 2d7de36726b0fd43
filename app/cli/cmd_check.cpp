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
#include "outside/string_catalog.h"
#include "output_text.h"
#include "platform/machine.h"
#include "results/version_visibility.h"
#include "shell/check_engine.h"
#include "update_report.h"

namespace vq::cli {
namespace {

constexpr int kExitInterrupted = 130;

// The check runs on a worker thread while the calling thread polls about every 50 ms, draws the
// progress and watches for Ctrl-C. Percent reports cross from worker to poller through the locked
// queue in ProgressView, and interrupts cross from the signal handler through this atomic counter.
// After the worker is joined, the outcome is stored, hidden versions are applied and the report is
// filled from the result list. The check subcommand then prints that report as text or JSON.
std::atomic<int> g_interrupts{0};
// Only counts, because a signal handler may do very little; the reaction happens in
// HandleInterrupts on the polling thread.
extern "C" void OnInterrupt(int) { g_interrupts.fetch_add(1); }

// The engine's events arrive on its worker thread; the main thread shows them.
class ProgressView final : public CheckEvents {
 public:
  explicit ProgressView(bool quiet) : quiet_(quiet), terminal_(VQ_ISATTY(VQ_FILENO(stderr)) != 0) {}

  void OnWaitingForLock() override {
    std::lock_guard lock(mutex_);
    waiting_ = true;
  }
  void OnProgress(int percent, const char16_t* infoTextId) override {
    std::lock_guard lock(mutex_);
    pending_.push_back({percent, infoTextId});
  }

  // Shows what the worker reported since the last call.
  void Flush() {
    std::vector<Report> reports;
    bool waiting = false;
    {
      std::lock_guard lock(mutex_);
      reports.swap(pending_);
      std::swap(waiting, waiting_);
    }
    if (waiting && !quiet_) std::fprintf(stderr, "velquist: waiting for another check or hide of these data to end\n");
    for (const auto& [p, id] : reports) {
      if (id) info_ = Utf16ToUtf8(GetText(id));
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
  struct Report {
    int percent;
    const char16_t* infoTextId;
  };
  std::mutex mutex_;
  std::vector<Report> pending_;
  bool waiting_ = false;
  std::string info_;
};

// Ctrl-C asks the check to stop at its next safe point; a second Ctrl-C ends at once (every
// file is replaced atomically, so none is left half-written).
void HandleInterrupts(CheckEngine& engine, bool& stopping) {
  const int n = g_interrupts.load();
  if (n >= 2) std::_Exit(kExitInterrupted);
  if (n == 1 && !stopping) {
    stopping = true;
    std::fprintf(stderr, "\nvelquist: stopping at the next safe point (Ctrl-C again to end now)\n");
    engine.Cancel();
  }
}

UpdateReport ReportOf(const CheckEngineOutcome& outcome) {
  UpdateReport report;
  const CheckOutcome& o = outcome.stored;
  report.serviceFailed = outcome.ServiceFailed();
  report.notStored = !outcome.OutcomeStored();
  // The findings are this check's, but `status` and the next start show the previous check's:
  // that is said in place of the summary.
  report.summary = report.notStored       ? GetText(u"4001178")
                   : report.serviceFailed ? GetText(outcome.ProblemTextId())
                                          : BuildSummaryText(o.Stable, o.Beta);
  for (const auto& p : outcome.problems) report.problems.push_back(DescribeCheckProblem(p));
  report.total = ParseLeadingInt(o.TotalCount);
  report.stable = o.Stable;
  report.beta = o.Beta;
  report.resultsUrl = o.ResultsUrl;
  ApplyHiddenVersions();  // the visibility the results window would show
  report.updates = ResultList().Snapshot();
  return report;
}

}  // namespace

int RunWholeCheck(const std::string& machinePrefix, bool quiet, UpdateReport& report) {
  UseServiceAddress();
  std::string error;
  bool usage = false;
  std::unique_ptr<Machine> machine = OpenMachine(machinePrefix, error, usage);
  if (!machine) {
    std::cerr << "velquist: " << error << "\n";
    return usage ? kExitUsage : kExitFailure;
  }
  CheckEngine engine(machine->Services(CurrentPlatform()));
  ProgressView view(quiet);
  g_interrupts = 0;
  auto previous = std::signal(SIGINT, OnInterrupt);
  CheckOptions options;
  options.holdFullProgress = false;  // no progress bar to see full
  engine.Start(view, options);
  bool stopping = false;
  while (!engine.Wait(50)) {
    view.Flush();
    HandleInterrupts(engine, stopping);
  }
  view.End();
  std::signal(SIGINT, previous);

  const CheckEngineOutcome outcome = *engine.LastOutcome();
  if (outcome.cancelled) {
    std::cerr << "velquist: the check was stopped; the previous outcome is kept\n";
    return kExitInterrupted;
  }
  if (!outcome.Ran()) {
    std::cerr << "velquist: the check did not run: the data folder cannot be locked ("
              << TerminalText(outcome.lockFailure) << ")\n";
    return kExitFailure;
  }
  report = ReportOf(outcome);
  if (report.notStored) {
    std::cerr << "velquist: the outcome of this check could not be saved; `velquist status`, `velquist results` "
                 "and the next start may show the previous check\n";
    return kExitFailure;
  }
  return report.serviceFailed ? kExitFailure : kExitOk;
}

namespace {

struct Options {
  std::string machine;
  bool json = false;
};

int Run(const Options& options) {
  UpdateReport report;
  const int code = RunWholeCheck(options.machine, options.json, report);
  if (code != kExitOk && !report.serviceFailed && !report.notStored) return code;
  std::cout << (options.json ? ReportJson(report) : ReportText(report));
  return code;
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
