// velquist autostart [on|off|status]: the log-on start that runs the background detector
// (Linux: the XDG autostart entry; Windows: the log-on task, and the old Run entry, which is only
// ever removed).
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>

#include "command.h"
#include "logon_start.h"
#include "machine_texts.h"
#include "output_text.h"
#include "platform/platform.h"
#include "settings/settings_keys.h"
#include "shell/first_run.h"
#include "shell/task_holder.h"

namespace vq::cli {

namespace {

// Gives an empty string when the entry lacks its file or its program, so callers can append the
// result without checking; otherwise the text brings its own leading line break.
std::string RunsLine(const LogonTaskEntry& entry) {
  if (entry.file.empty() || entry.program.empty()) return {};
  return "\n" + TerminalText(Fill(texts::kLogonStartRuns, entry.file.string(), entry.program.string()));
}

}  // namespace

// The "on" state is asked first and wins. Only then does an entry that has a file explain why it
// is off: disabled, then no program named, then program gone. An entry that fits none of these
// reads as plain off, as does a null task, which stands in as an empty entry.
std::string LogonStartText() {
  TaskHolder holder;
  const LogonTaskEntry entry = holder.task() ? holder.task()->Entry() : LogonTaskEntry{};
  if (IsAutostartOn(holder)) return texts::kLogonStartOn + RunsLine(entry);
  if (entry.present && !entry.file.empty()) {
    const std::string file = entry.file.string();
    if (entry.disabled) return TerminalText(Fill(texts::kLogonStartDisabled, file));
    if (entry.program.empty()) return TerminalText(Fill(texts::kLogonStartNoProgram, file));
    if (entry.programMissing) return TerminalText(Fill(texts::kLogonStartProgramGone, file, entry.program.string()));
  }
  return texts::kLogonStartOff;
}

// Only the presence of the setting counts, not its value.
bool BeforeFirstCheck() { return !settings::ReadText(settings::kFirstRun).has_value(); }

void TellFirstLogonStart() {
  if (BeforeFirstCheck()) return;  // the check stopped before its set-up
  TaskHolder holder;
  if (IsAutostartOn(holder)) {
    auto* tasks = CurrentPlatform().logonTasks;
    const LogonTaskEntry entry = holder.task() ? holder.task()->Entry() : LogonTaskEntry{};
    // Prefers the program the entry itself names, then the path the platform's log-on service
    // reports, and is empty when neither is there.
    const std::string program = !entry.program.empty() ? entry.program.string()
                                : tasks                ? tasks->ProgramPath().string()
                                                       : std::string();
    std::fprintf(stderr, "%s\n", TerminalText(Fill(texts::kLogonStartMade, program)).c_str());
  } else {
    // A null task means there is no service to ask; with a task present, the start is off although
    // it could have been set.
    std::fprintf(stderr, "%s\n",
                 Fill(texts::kLogonStartNotMade,
                      holder.task() ? texts::kLogonStartRefused : texts::kLogonStartNoService)
                     .c_str());
  }
}

namespace {

// The option's check admits only three words, so what is neither "status" nor "on" here is "off".
int Run(const std::string& action) {
  if (action == "status") {
    std::cout << LogonStartText() << "\n";
    return kExitOk;
  }
  TaskHolder holder;
  const bool on = action == "on";
  // Only "on" needs a task up front; "off" goes on without one and is judged by the state
  // afterwards.
  if (on && !holder.task()) {
    std::cerr << Fill(texts::kLogonStartNotMade, texts::kLogonStartNoService) << "\n";
    return kExitFailure;
  }
  SetAutostart(holder, on);
  // Success is judged by reading the state back, not by the call above: "on" followed by a state
  // still off gives the refused message and a failure exit.
  if (IsAutostartOn(holder) != on) {
    std::cerr << (on ? Fill(texts::kLogonStartNotMade, texts::kLogonStartRefused)
                     : std::string(texts::kLogonStartNotRemoved))
              << "\n";
    return kExitFailure;
  }
  std::cout << LogonStartText() << "\n";
  return kExitOk;
}

CommandRegistration registration{Command{[](CLI::App& app) -> std::function<int()> {
  auto action = std::make_shared<std::string>("status");
  CLI::App* sub = app.add_subcommand("autostart", texts::kAutostartHelp);
  sub->add_option("ACTION", *action, texts::kAutostartActionHelp)->check(CLI::IsMember({"on", "off", "status"}));
  return [action] { return Run(*action); };
}}};

}  // namespace
}  // namespace vq::cli
