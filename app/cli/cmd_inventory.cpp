// velquist inventory [--machine DIR] [--json] [--explain]: scans the installed programs, prints them in
// scan order and writes LocalSoftwareInfo.xml to the data folder as a check does. On Linux the machine is a Wine prefix: --machine DIR, else $WINEPREFIX, else
// ~/.wine.
#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>

#include "base/utf.h"
#include "command.h"
#include "inventory/inventory_scan.h"
#include "inventory/local_inventory_file.h"
#include "platform/machine.h"
#include "output_text.h"
#include "platform/platform.h"


namespace vq::cli {
namespace {

struct Options {
  std::string machine;
  bool json = false;
  bool explain = false;
};

// Zero is 32-bit; other values read as 64-bit.
const char* BitnessText(int bitness) { return bitness == 0 ? "32-bit" : "64-bit"; }

// The executable whose versions the record carries.
const Text& ExecutableOf(const LocalProgram& p) {
  // The first path that is set wins: the reserve path, then the full path, then the icon, which
  // may itself be empty. The result refers into the record, so it must not outlive it.
  if (!p.ReserveExePath.empty()) return p.ReserveExePath;
  if (!p.ExeFullPath.empty()) return p.ExeFullPath;
  return p.DisplayIcon;
}

// Rows with an empty value are left out, so a program may show fewer than five; bitness is always
// there.
void PrintText(const std::vector<LocalProgram>& programs) {
  for (const LocalProgram& p : programs) {
    std::cout << TerminalText(Utf16ToUtf8(p.DisplayName)) << "\n";
    const std::pair<const char*, std::string> rows[] = {
        {"version", Utf16ToUtf8(p.DisplayVersion)}, {"publisher", Utf16ToUtf8(p.Publisher)},
        {"bitness", BitnessText(p.Bitness)},        {"executable", Utf16ToUtf8(ExecutableOf(p))},
        {"file version", Utf16ToUtf8(p.FileVersion)}};
    // Pads labels to 14 characters: "executable" gets 4 spaces, "file version" gets 2. The
    // subtraction is unsigned and unguarded, so a new label must not be longer than 14.
    for (const auto& [label, value] : rows)
      if (!value.empty()) std::cout << "  " << label << std::string(14 - std::string_view(label).size(), ' ') << TerminalText(value) << "\n";
  }
  std::cout << programs.size() << (programs.size() == 1 ? " program\n" : " programs\n");
}

// Unlike the text list, this keeps empty fields, so each object has the same keys.
void PrintJson(const std::vector<LocalProgram>& programs) {
  std::cout << "[";
  bool first = true;
  for (const LocalProgram& p : programs) {
    std::cout << (first ? "\n" : ",\n") << "  {";
    first = false;
    // Pointers spare a copy of each text; they stay valid because the records are not changed
    // while printing.
    const std::pair<const char*, const Text*> fields[] = {
        {"RegPath", &p.RegPath},           {"RegKeyName", &p.RegKeyName},
        {"DisplayName", &p.DisplayName},   {"DisplayVersion", &p.DisplayVersion},
        {"Publisher", &p.Publisher},       {"DisplayIcon", &p.DisplayIcon},
        {"UninstallString", &p.UninstallString}, {"FileVersion", &p.FileVersion},
        {"ShortcutPath", &p.ShortcutPath}, {"ReserveExePath", &p.ReserveExePath},
        {"ExeFullPath", &p.ExeFullPath},   {"ExeFileVersion", &p.ExeFileVersion},
        {"ExeFileVersionByDigits", &p.ExeFileVersionByDigits}, {"ProductVersion", &p.ProductVersion},
        {"ProductName", &p.ProductName},   {"CompanyName", &p.CompanyName}};
    // Each pair ends with a comma, which is right only because the unquoted fields below always
    // follow.
    for (const auto& [name, value] : fields) std::cout << JsonString(name) << ": " << JsonString(Utf16ToUtf8(*value)) << ", ";
    std::cout << "\"Bitness\": " << p.Bitness << ", \"NativeView\": " << p.NativeView
              << ", \"ShortcutFolder\": " << p.ShortcutFolder << "}";
  }
  // With no programs the opening bracket is closed on the same line, giving "[]".
  std::cout << (programs.empty() ? "]\n" : "\n]\n");
}

int Run(const Options& options) {
  std::string error;
  bool usage = false;
  std::unique_ptr<Machine> machine = OpenMachine(options.machine, error, usage);
  if (!machine) {
    std::cerr << "velquist: " << error << "\n";
    // A reader of the JSON still gets a valid, empty document on standard output; the exit code
    // and standard error carry the failure.
    if (options.json) std::cout << "[]\n";
    return usage ? kExitUsage : kExitFailure;
  }
  // Has to come before the scan, which is handed no machine and so depends on the installed
  // services. `machine` stays owned here until the function returns, past their last use.
  InstallPlatform(machine->Services(CurrentPlatform()));  // this process scans this machine
  // `scan` collects how the search went, for the messages below, while `programs` receives what it
  // found.
  InventoryScan scan;
  std::vector<LocalProgram> programs;
  ScanInstalledPrograms(scan, programs);
  // What the shortcut search left out: always when a limit cut it, in full with --explain.
  for (const ShortcutSearchReport& search : scan.searches)
    if (options.explain || ShortcutSearchWasCut(search))
      std::cerr << "velquist: " << Utf16ToUtf8(DescribeShortcutSearch(search)) << "\n";
  // Told even without --explain. Like the other notices it goes to standard error, so the list or
  // JSON on standard output is not mixed with it.
  if (scan.uninstallCut) std::cerr << "velquist: " << Utf16ToUtf8(DescribeUninstallCut(scan)) << "\n";
  // The snapshot a check writes right after its scan.
  if (!SaveLocalInventory(programs) && !programs.empty())
    std::cerr << "velquist: LocalSoftwareInfo.xml could not be written in the data folder\n";
  if (options.json)
    PrintJson(programs);
  else
    PrintText(programs);
  // Cut searches and a snapshot that could not be written are only warned about; the list was
  // still printed, so the command succeeds.
  return kExitOk;
}

CommandRegistration registration{Command{[](CLI::App& app) -> std::function<int()> {
  auto options = std::make_shared<Options>();
  CLI::App* sub = app.add_subcommand("inventory", "Scan the installed programs and list them");
  sub->add_option("--machine", options->machine, "Wine prefix to scan (default: $WINEPREFIX, else ~/.wine)");
  sub->add_flag("--json", options->json, "Print the programs as one JSON document");
  sub->add_flag("--explain", options->explain, "Tell on standard error how each shortcut folder was searched");
  return [options] { return Run(*options); };
}}};

}  // namespace
}  // namespace vq::cli
