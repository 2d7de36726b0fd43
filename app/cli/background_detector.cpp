#include "background_detector.h"

#include <cstring>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#ifndef _WIN32
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

#include "base/utf.h"
#include "check_command.h"
#include "command.h"
#include "machine_choice.h"
#include "machine_texts.h"
#include "outside/string_catalog.h"
#include "platform/browser.h"
#include "platform/platform.h"
#include "results/version_visibility.h"
#include "service/result_files.h"
#include "settings/settings_keys.h"
#include "shell/check_outcome.h"

namespace vq::cli {
namespace {

constexpr char kOpenAction[] = "open";

// A freedesktop notification through notify-send, run directly (no shell), so the texts are
// only ever arguments. With `action`, notify-send waits until the notice is gone and prints the
// action chosen; `chosen` tells whether it was ours. False when there is no notification service
// to take it.
bool ShowDesktopNotice(const std::string& title, const std::string& text, const std::string& action, bool& chosen) {
  chosen = false;
#ifdef _WIN32
  (void)title, (void)text, (void)action;
  return false;
#else
  std::vector<std::string> args = {"notify-send", "--app-name=Vel Quist"};
  if (!action.empty()) args.push_back(std::string("--action=") + kOpenAction + "=" + action);
  args.insert(args.end(), {"--", title, text});
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2];
  if (::pipe(out) != 0) return false;
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_adddup2(&files, out[1], 1);
  posix_spawn_file_actions_addclose(&files, out[0]);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "notify-send", &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  ::close(out[1]);
  std::string answer;
  if (spawned == 0) {
    char buffer[256];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0 && answer.size() < 4096;) answer.append(buffer, n);
  }
  ::close(out[0]);
  if (spawned != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
  chosen = answer == kOpenAction;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
#endif
}

// The offered updates the machine's results show, as "name, installed, offered, track".
std::set<std::string> ShownOffers() {
  LoadUpdateResults();
  LoadHiddenVersions();
  ApplyHiddenVersions();
  std::set<std::string> offers;
  for (const UpdateResult& u : ResultList().Snapshot())
    if (u.State == ShowAllVersions)
      offers.insert(Utf16ToUtf8(u.Name + u"\x1f" + u.Version + u"\x1f" + u.UpVersion + (u.IsBeta ? u"\x1f" u"b" : u"")));
  return offers;
}

struct MachineNews {
  std::string name;
  int updates = 0;
  Text resultsUrl;
};

}  // namespace

bool HasAutorunArgument(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "-autorun") == 0) return true;
  return false;
}

// Every machine whose outcome is stale (or that was never checked) is checked quietly, one after
// another. One notice tells what the checks found, only when they found an update that was not
// offered before; its action opens the results page of the machine with the most updates.
int RunBackgroundDetector() {
  std::vector<MachineNews> news;
  int stable = 0, beta = 0, failed = 0;
  bool changed = false;
  std::vector<MachineLocation> machines = AllMachines();
  if (machines.empty()) machines.push_back(ChooseMachine({}));  // Windows: this one; Linux: the default
  for (const MachineLocation& where : machines) {
    if (!where.problem.empty()) continue;
    MachineScope scope(where.prefix);
    const StoredOutcome stored = ReadStoredOutcome(CurrentPlatform().clock->NowSeconds());
    if (!stored.Stale && !stored.IsFirst) continue;  // the last outcome is still fresh
    const std::set<std::string> before = ShownOffers();
    UpdateReport report;
    const int code = RunWholeCheck(where.prefix.string(), true, report);
    if (code == 130) return code;
    if (code != kExitOk) {
      ++failed;
      continue;
    }
    stable += report.stable;
    beta += report.beta;
    for (const std::string& offer : ShownOffers()) changed |= before.count(offer) == 0;
    if (report.stable + report.beta > 0)
      news.push_back({where.name, report.stable + report.beta, report.resultsUrl});
  }
  if (!changed || news.empty()) return failed > 0 ? kExitFailure : kExitOk;

  const MachineNews* most = &news.front();
  for (const MachineNews& n : news)
    if (n.updates > most->updates) most = &n;
  const std::string title = Utf16ToUtf8(GetText(u"4000006"));
  std::string text = Utf16ToUtf8(BuildSummaryText(stable, beta));
  if (news.size() > 1) {
    text += "\n" + Fill(texts::kNoticeMachines, std::to_string(news.size()));
    for (const MachineNews& n : news) text += "\n" + Fill(texts::kNoticeMachine, n.name, std::to_string(n.updates));
  }
  const bool canOpen = !most->resultsUrl.empty();
  bool chosen = false;
  if (!ShowDesktopNotice(title, text, canOpen ? Utf16ToUtf8(GetText(u"4001020")) : std::string(), chosen))
    std::cout << title << ": " << text << "\n";
  if (chosen && CurrentPlatform().browser) CurrentPlatform().browser->OpenUrl(most->resultsUrl);
  return failed > 0 ? kExitFailure : kExitOk;
}

}  // namespace vq::cli
