// velquist results [--json]: the offered updates of the last check with their visibility.
// velquist hide NAME [--all] [--beta|--stable] and velquist show NAME [--beta|--stable]: change
// the visibility of a program's updates as the results window's OK does: both lists, both
// result files, the service, the pending counts.
#include <CLI/CLI.hpp>

#include <iostream>

#include "base/utf.h"
#include "command.h"
#include "platform/native_http.h"
#include "platform/platform.h"
#include "results/result_rows.h"
#include "results/version_visibility.h"
#include "service/customisation.h"
#include "service/result_files.h"
#include "settings/settings_keys.h"
#include "shell/check_outcome.h"
#include "output_text.h"
#include "shell/check_engine.h"
#include "machine_choice.h"
#include "update_report.h"

namespace vq::cli {
namespace {

// The stored results with the visibility the hidden versions give them, as the results window
// shows them when it opens.
void LoadStoredResults() {
  LoadUpdateResults();
  LoadHiddenVersions();
  ApplyHiddenVersions();
}

UpdateReport StoredReport() {
  UpdateReport report;
  report.updates = ResultList().Snapshot();
  // What the list shows: the updates of each track that are not hidden.
  for (const auto& u : report.updates)
    if (u.State == ShowAllVersions) ++(u.IsBeta ? report.beta : report.stable);
  report.total = static_cast<int>(report.updates.size());
  report.summary = BuildSummaryText(report.stable, report.beta);
  report.resultsUrl = settings::ReadText(settings::kVelquistUrl).value_or(Text());
  return report;
}

int PrintResults(bool json) {
  LoadStoredResults();
  const UpdateReport report = StoredReport();
  std::cout << (json ? ReportJson(report) : ReportText(report));
  return kExitOk;
}

struct ResultsOptions {
  std::string machine;
  bool all = false;
  bool json = false;
};

int RunResults(const ResultsOptions& o) {
  if (o.all) return RunOnAllMachines("read", o.json, [&](const MachineLocation&) { return PrintResults(o.json); });
  const MachineLocation where = ChooseMachine(o.machine);
  if (!KnownMachine(where)) return kExitUsage;
  MachineScope scope(where.prefix);
  return PrintResults(o.json);
}

struct VisibilityOptions {
  std::string machine;
  std::string name;
  bool all = false;
  bool beta = false;
  bool stable = false;
};

// The results window's OK, with the rows of `name` set to `visibility`. Under the data folder's
// lock, so a check or another hide in another process neither undoes it nor is undone by it.
int RunVisibility(const VisibilityOptions& o, int visibility) {
  const MachineLocation where = ChooseMachine(o.machine);
  if (!KnownMachine(where)) return kExitUsage;
  MachineScope scope(where.prefix);
  UseServiceAddress();  // the changed choices go to the service
  std::string error;
  auto lock = LockDataFolder([] { std::cerr << "velquist: waiting for the running check or hide to end\n"; }, {}, error);
  if (!lock) {
    std::cerr << "velquist: the data folder cannot be locked: " << error << "\n";
    return kExitFailure;
  }
  LoadStoredResults();
  const std::vector<UpdateResult> before = ResultList().Snapshot();
  ResultRowList rows = ResultRowList::FromResults(before);
  const Text name = Utf8ToUtf16(o.name);
  int hits = 0;
  for (auto& row : rows.rows()) {
    if (row.header || !EqualsNoCase(row.name, name)) continue;
    if ((o.beta && !row.beta) || (o.stable && row.beta)) continue;
    row.visibility = visibility;
    ++hits;
  }
  if (hits == 0) {
    std::cerr << "velquist: no offered " << (o.beta ? "beta " : o.stable ? "stable " : "") << "update of \""
              << TerminalText(o.name) << "\" (see velquist results)\n";
    return kExitUsage;
  }

  const bool onlyStable = IsBetaHiddenStored();
  CollectRowVisibility(rows);
  std::vector<UpdateResult> changed;
  const bool anyChanged = CommitRowVisibility(rows, changed);
  // Both files or neither: the results file is put back when the hide file cannot be written.
  if (!SaveUpdateResults(ResultList().Snapshot())) {
    std::cerr << "velquist: the results could not be saved in " << Utf16ToUtf8(GetDataFolder()) << "; nothing changed\n";
    return kExitFailure;
  }
  ApplyHiddenVersions();
  if (!SaveHiddenVersions(HideList().Snapshot())) {
    SaveUpdateResults(before);
    std::cerr << "velquist: the hidden versions could not be saved in " << Utf16ToUtf8(GetDataFolder())
              << "; nothing changed\n";
    return kExitFailure;
  }
  // The change stays here whatever the service does; a push it did not take is the command's
  // failure, as a check's failed exchange is.
  const PushOutcome push = anyChanged ? PushCustomisations(onlyStable, changed) : PushOutcome{true, {}};
  StorePendingCounts(HideList().Snapshot(), nullptr);

  const UpdateReport report = StoredReport();
  std::cout << ReportText(report);
  if (!push.sent) {
    std::cerr << "velquist: changed here, but the update service was not told: " << push.problem
              << "; its results page keeps the earlier choice\n";
    return kExitFailure;
  }
  return kExitOk;
}

CommandRegistration results{Command{[](CLI::App& app) -> std::function<int()> {
  auto o = std::make_shared<ResultsOptions>();
  CLI::App* sub = app.add_subcommand("results", "List the offered updates of the last check with their visibility");
  sub->add_flag("--json", o->json, "Print them as one JSON document");
  AddMachineOptions(sub, o->machine, &o->all, "read", false);
  return [o] { return RunResults(*o); };
}}};

void AddTrackFlags(CLI::App* sub, VisibilityOptions& o) {
  AddMachineOptions(sub, o.machine, nullptr, "change", false);
  auto* beta = sub->add_flag("--beta", o.beta, "Only the beta update");
  auto* stable = sub->add_flag("--stable", o.stable, "Only the stable update");
  beta->excludes(stable);
}

CommandRegistration hide{Command{[](CLI::App& app) -> std::function<int()> {
  auto o = std::make_shared<VisibilityOptions>();
  CLI::App* sub = app.add_subcommand("hide", "Hide the offered version of a program (or all its versions)");
  sub->add_option("NAME", o->name, "Program name as velquist results lists it")->required();
  sub->add_flag("--all", o->all, "Hide all versions, not only the one offered now");
  AddTrackFlags(sub, *o);
  return [o] { return RunVisibility(*o, o->all ? HideAllVersions : HideThisVersion); };
}}};

CommandRegistration show{Command{[](CLI::App& app) -> std::function<int()> {
  auto o = std::make_shared<VisibilityOptions>();
  CLI::App* sub = app.add_subcommand("show", "Show the updates of a program again");
  sub->add_option("NAME", o->name, "Program name as velquist results lists it")->required();
  AddTrackFlags(sub, *o);
  return [o] { return RunVisibility(*o, ShowAllVersions); };
}}};

}  // namespace
}  // namespace vq::cli
