// Which machine a command works on. Linux: a Wine prefix, named by --machine (a name that
// velquist machines lists, or a folder), else $WINEPREFIX, else ~/.wine; each prefix has data
// of its own (shell/machine_data.h), installed for the command. Windows: this machine, whose
// data is the user's.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/platform.h"

namespace CLI {
class App;
}

namespace vq {
class MachineData;
}

namespace vq::cli {

// Called by main once the platform is installed: remembers the user's own data, gives the data
// written before machines had folders of their own to the default machine, and makes the
// default machine's data the process's.
void UseDefaultMachine();

// --machine as given: a machine velquist machines lists by that name, else a folder (empty: the
// default). `where.name` is empty for a folder that was not found at the usual places.
MachineLocation ChooseMachine(const std::string& text);

// False, with the reason on standard error, when `where` (from ChooseMachine) names no machine.
bool KnownMachine(const MachineLocation& where);

// Every machine found, as velquist machines lists them.
std::vector<MachineLocation> AllMachines();

// The user's own data folder, whichever machine's data is installed.
std::filesystem::path UserDataFolder();

// The data of the machine at `prefix` installed for the object's life (none on Windows).
class MachineScope {
 public:
  explicit MachineScope(const std::filesystem::path& prefix);
  ~MachineScope();
  MachineScope(const MachineScope&) = delete;
  MachineScope& operator=(const MachineScope&) = delete;
  // This machine's data folder; empty where the data is the user's.
  std::filesystem::path folder() const;

 private:
  std::unique_ptr<MachineData> data_;
  Platform previous_;
};

// --machine NAME|DIR for a subcommand, and (Linux, when `all` is given) --all, which excludes it.
// `what` is what the command does to the machine ("check", "scan"). Windows keeps its --machine
// only where it had it (`onWindows`), which names no machine there but this one.
void AddMachineOptions(CLI::App* sub, std::string& machine, bool* all, const char* what, bool onWindows);

// One command on every machine found, one after another, each with its own data installed: what
// `one` prints on standard output becomes the machine's part of one combined output, under the
// machine's heading (text) or as its "output" member (JSON). A machine that is no whole prefix is
// not run: its part says why ("Not checked: no user.reg" for a check, "Not read: ..." else).
// `tail`, when given, adds the text output's last line from the parts' exit codes. An exit code:
// kExitFailure when there is no machine or any machine's run failed, 130 when one was stopped by
// Ctrl-C (the rest are not run), else kExitOk.
struct MachinePart {
  MachineLocation where;
  std::filesystem::path dataFolder;
  int code = 0;
  bool run = false;
};
int RunOnAllMachines(const char* what, bool json, const std::function<int(const MachineLocation&)>& one,
                     const std::function<std::string(const std::vector<MachinePart>&)>& tail = {});

// "== bottles:Gaming (Bottles) /home/me/.local/share/bottles/bottles/Gaming": the line above a
// machine's part of a combined output.
std::string MachineHeading(const MachineLocation& machine);

}  // namespace vq::cli
