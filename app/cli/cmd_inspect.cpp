// velquist inspect FILE...: what the inventory reads from an executable (its Windows type,
// numeric file version and version strings) or from a shortcut (its target path).
#include <CLI/CLI.hpp>

#include <fstream>
#include <iostream>
#include <memory>

#include "base/utf.h"
#include "command.h"
#include "inventory/version_info.h"
#include "output_text.h"
#include "platform/platform.h"

#ifdef _WIN32
#include "platform/win32/win32_machine.h"
#else
#include "platform/linux/host_executables.h"
#endif

namespace vq::cli {
namespace {

struct Options {
  std::vector<std::string> files;
  bool json = false;
};

// Each name serves both as the key looked up in the version strings and as the label printed.
constexpr const char16_t* kStrings[] = {u"ProductName", u"FileVersion", u"ProductVersion", u"CompanyName"};

// Judges by the text after the last dot, in either case: "Editor.LNK" is a shortcut,
// "Editor.lnk.exe" is not, nor is a name without a dot.
bool IsShortcut(const std::string& file) {
  const std::size_t dot = file.rfind('.');
  return dot != std::string::npos && EqualsNoCase(Utf8ToUtf16(file.substr(dot + 1)), u"lnk");
}

// Field name and value, in print order; an unreadable file gives one "error" field.
std::vector<std::pair<std::string, std::string>> Inspect(const std::string& file) {
  if (!std::ifstream(std::filesystem::path(file), std::ios::binary)) return {{"error", "cannot be read"}};
  const Text path = Utf8ToUtf16(file);
  if (IsShortcut(file)) return {{"target", Utf16ToUtf8(CurrentPlatform().executables->GetShortcutsTargetPath(path))}};
  // An empty result means no executable type was found and prints "none"; 0 is 32-bit and other
  // values are 64-bit.
  const auto bitness = GetExecutableBitness(path);
  std::vector<std::pair<std::string, std::string>> fields = {
      {"type", !bitness ? "none" : *bitness == 0 ? "32-bit" : "64-bit"},
      {"numeric version", Utf16ToUtf8(GetNumericFileVersion(path))}};
  for (const char16_t* name : kStrings) fields.emplace_back(Utf16ToUtf8(name), Utf16ToUtf8(GetVersionString(path, name)));
  return fields;
}

int Run(const Options& options) {
  // Changes are made to a copy, which has to be installed before the loop, because Inspect takes
  // its shortcut reader from CurrentPlatform().
  Platform services = CurrentPlatform();
#ifdef _WIN32
  services = Win32MachineServices(services);
#else
  services.executables = &HostExecutables();
#endif
  InstallPlatform(services);  // this process reads these files
  int status = kExitOk;
  if (options.json) std::cout << "[";
  for (std::size_t i = 0; i < options.files.size(); ++i) {
    const std::string& file = options.files[i];
    const auto fields = Inspect(file);
    // Inspect puts "error" first only for a file it could not open. One such file turns the exit
    // code to failure, but the files after it are still shown.
    if (fields.front().first == "error") status = kExitFailure;
    if (options.json) {
      // The separator goes before each object but the first, so no comma trails the last one.
      std::cout << (i ? ",\n" : "\n") << "  {\"file\": " << JsonString(file);
      for (const auto& [name, value] : fields) std::cout << ", " << JsonString(name) << ": " << JsonString(value);
      std::cout << "}";
      continue;
    }
    if (i) std::cout << "\n";
    std::cout << TerminalText(file) << "\n";
    // Values start 16 characters after the indent: "type" gets 12 spaces, "numeric version" gets
    // 1. A name of 16 or more still gets one space, and the test keeps the unsigned subtraction
    // from wrapping round.
    for (const auto& [name, value] : fields)
      std::cout << "  " << name << std::string(name.size() < 16 ? 16 - name.size() : 1, ' ') << TerminalText(value) << "\n";
  }
  if (options.json) std::cout << "\n]\n";
  return status;
}

CommandRegistration registration{Command{[](CLI::App& app) -> std::function<int()> {
  // The parser writes into these options and the returned function reads them later, so shared
  // ownership keeps them alive after this lambda ends.
  auto options = std::make_shared<Options>();
  CLI::App* sub = app.add_subcommand("inspect", "Show the version resources of executables or the targets of shortcuts");
  sub->add_option("files", options->files, "Executables or .lnk files")->required();
  sub->add_flag("--json", options->json, "Print one JSON document");
  return [options] { return Run(*options); };
}}};

}  // namespace
}  // namespace vq::cli
