/*
 * Picks the machine whose data a command works on and installs that data as the current platform
 * for as long as a MachineScope lives. UseDefaultMachine runs first: it keeps the user's own
 * platform in g_user and opens a scope for the default machine. A command then goes through
 * ChooseMachine and KnownMachine before it opens its own scope inside that one. Each scope puts
 * back the platform it found, so scopes must end in the reverse order of their making.
 * RunOnAllMachines repeats this for each machine and merges what the runs print.
 */
#include "machine_choice.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <optional>
#include <sstream>
#include <string_view>

#include "command.h"
#include "machine_texts.h"
#include "output_text.h"
#include "shell/machine_data.h"

namespace vq::cli {
namespace {

std::optional<Platform> g_user;  // the services as main installed them: the user's own data
// Stays open for the rest of the process, so the scopes of commands nest inside it.
std::unique_ptr<MachineScope> g_default;

}  // namespace

void UseDefaultMachine() {
  // Must come before the scope below, which replaces the current platform; a later copy would hold
  // the default machine's data in place of the user's.
  g_user = CurrentPlatform();
  const std::filesystem::path prefix = DefaultMachinePrefix();
  if (prefix.empty()) return;
  AdoptSingleMachineData(*g_user, prefix);
  g_default = std::make_unique<MachineScope>(prefix);
}

// A listed name wins over a folder of the same name. A folder that does not exist is still
// returned, with `problem` set, so callers must ask KnownMachine before using it.
MachineLocation ChooseMachine(const std::string& text) {
  MachineLocation chosen;
  if (text.empty()) {
    chosen.prefix = DefaultMachinePrefix();
    return chosen;
  }
  for (MachineLocation& machine : FindMachines())
    if (machine.name == text) return machine;
  chosen.prefix = text;
  // With the error code the test does not throw; a path that cannot be examined counts as no
  // folder.
  std::error_code ec;
  if (!std::filesystem::is_directory(chosen.prefix, ec)) chosen.problem = Fill(texts::kNoSuchMachine, text);
  return chosen;
}

std::vector<MachineLocation> AllMachines() { return FindMachines(); }

std::filesystem::path UserDataFolder() {
  const Platform& user = g_user ? *g_user : CurrentPlatform();
  return user.paths ? user.paths->DataFolder() : std::filesystem::path();
}

namespace {

// What a run prints on a standard stream, kept for the combined output.
class Capture {
 public:
  // previous_ is set by the call that redirects the stream into text_, so text_ must stay declared
  // before previous_.
  explicit Capture(std::ostream& stream) : stream_(stream), previous_(stream.rdbuf(text_.rdbuf())) {}
  // Runs before text_ is destroyed, so the stream is not left pointing at a dead buffer, even when
  // the run throws.
  ~Capture() { stream_.rdbuf(previous_); }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  std::string text() const { return text_.str(); }

 private:
  std::ostream& stream_;
  std::ostringstream text_;
  std::streambuf* previous_;
};

std::string WithoutTrailingSpace(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

// 128 plus 2, the shell's convention for a process ended by SIGINT.
constexpr int kExitInterrupted = 130;

}  // namespace

// Runs `one` under each machine's scope with both standard streams captured, and prints that
// machine's part before the next one starts. Messages of a run thus land in its part, not on
// standard error.
int RunOnAllMachines(const char* what, bool json, const std::function<int(const MachineLocation&)>& one,
                     const std::function<std::string(const std::vector<MachinePart>&)>& tail) {
  const std::vector<MachineLocation> machines = AllMachines();
  if (machines.empty()) {
    std::cerr << Fill(texts::kNoMachines, what) << "\n";
    // Standard output still gets a complete document, so a reader of the JSON need not handle
    // empty output.
    if (json) std::cout << "{\"machines\": [], \"failed\": 0}\n";
    return kExitFailure;
  }
  const bool checks = std::string_view(what) == "check";
  std::vector<MachinePart> parts;
  std::string out = json ? "{\"machines\": [" : "";
  bool stopped = false;
  for (const MachineLocation& where : machines) {
    MachinePart part;
    part.where = where;
    std::string output, errors;
    if (where.problem.empty()) {
      std::cerr << TerminalText(Fill(texts::kCheckingMachine, std::to_string(parts.size() + 1),
                                     std::to_string(machines.size()), where.name))
                << "\n";
      // The scope is made before the captures, so on leaving the block the streams are restored
      // first and the platform after them.
      MachineScope scope(where.prefix);
      part.dataFolder = scope.folder();
      Capture captureOut(std::cout), captureErr(std::cerr);
      part.code = one(where);
      part.run = true;
      output = WithoutTrailingSpace(captureOut.text());
      errors = WithoutTrailingSpace(captureErr.text());
    } else {
      part.dataFolder = MachineDataFolder(UserDataFolder(), where.prefix);
      errors = Fill(checks ? texts::kNotChecked : texts::kNotRead, where.problem);
    }
    if (json) {
      // `parts` does not hold this machine yet, so it is empty just for the first one, which gets
      // no comma. The output goes in unquoted: with `json` set, `one` must print one valid JSON
      // value or nothing, which becomes null.
      out += std::string(parts.empty() ? "\n" : ",\n") + "  {\"name\": " + JsonString(where.name) +
             ", \"kind\": " + JsonString(MachineKindName(where.kind)) + ", \"title\": " + JsonString(where.title) +
             ", \"path\": " + JsonString(where.prefix.string()) +
             ", \"dataFolder\": " + JsonString(part.dataFolder.string()) +
             ", \"broken\": " + (where.problem.empty() ? "false" : "true") +
             ", \"exitCode\": " + std::to_string(part.code) + ", \"errors\": " + JsonString(errors) +
             ", \"output\": " + (output.empty() ? std::string("null") : output) + "}";
    } else {
      out += MachineHeading(where) + "\n";
      if (!errors.empty()) out += errors + "\n";
      if (!output.empty()) out += output + "\n";
      out += "\n";
    }
    std::cout << out << std::flush;  // each machine's part as soon as it is done
    out.clear();
    parts.push_back(part);
    // The stopped machine is already in `parts`, so it is reported and counted as failed.
    if (part.code == kExitInterrupted) {
      stopped = true;
      break;
    }
  }
  int failed = 0;
  // A machine that was not run adds nothing: codes 0 and 1 plus one broken machine make 1 failed.
  for (const MachinePart& part : parts) failed += part.run && part.code != kExitOk;
  if (json) {
    out += std::string(parts.empty() ? "" : "\n") + "], \"failed\": " + std::to_string(failed) + "}\n";
  } else {
    if (tail) out += tail(parts) + "\n";
    if (stopped) out += Fill(texts::kChecksStopped, std::to_string(parts.size()), std::to_string(machines.size())) + "\n";
  }
  std::cout << out;
  if (stopped) return kExitInterrupted;
  return failed > 0 ? kExitFailure : kExitOk;
}

bool KnownMachine(const MachineLocation& where) {
  if (where.problem.empty()) return true;
  std::cerr << "velquist: " << TerminalText(where.problem) << "\n";
  return false;
}

MachineScope::MachineScope(const std::filesystem::path& prefix) : previous_(CurrentPlatform()) {
#ifndef _WIN32
  if (prefix.empty()) return;
  // Built from the user's own platform where it is known, because the current one may already be
  // the default machine's. An empty prefix has returned above and leaves data_ null, so the
  // destructor then restores nothing.
  data_ = std::make_unique<MachineData>(g_user ? *g_user : CurrentPlatform(), prefix);
  InstallPlatform(data_->Services(previous_));
#else
  (void)prefix;  // the machine is this one, and its data the user's
#endif
}

MachineScope::~MachineScope() {
  // The old platform returns before data_ is destroyed, so the current platform does not outlive
  // the data behind it.
  if (data_) InstallPlatform(previous_);
}

std::filesystem::path MachineScope::folder() const { return data_ ? data_->folder() : std::filesystem::path(); }

// The parser fills `machine` and `all` later, so both must live until parsing is done. On Linux,
// giving --machine together with --all is a usage error.
void AddMachineOptions(CLI::App* sub, std::string& machine, bool* all, const char* what, bool onWindows) {
#ifndef _WIN32
  (void)onWindows;
  CLI::Option* one = sub->add_option("--machine", machine, Fill(texts::kMachineOptionHelp, what));
  if (all) sub->add_flag("--all", *all, texts::kAllOptionHelp)->excludes(one);
#else
  (void)all;
  if (onWindows) sub->add_option("--machine", machine, Fill(texts::kWindowsMachineOptionHelp, what));
#endif
}

// A title follows the kind in quotes, as in Proton, "Some Game". A machine without a name shows
// its path in both places. Escaping comes last and so covers the name, title and path together.
std::string MachineHeading(const MachineLocation& machine) {
  std::string kind = MachineKindName(machine.kind);
  if (!machine.title.empty()) kind += ", \"" + machine.title + "\"";
  return TerminalText(Fill(texts::kMachineHeading, machine.name.empty() ? machine.prefix.string() : machine.name, kind,
                           machine.prefix.string()));
}

}  // namespace vq::cli
