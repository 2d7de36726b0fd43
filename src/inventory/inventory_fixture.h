// A machine in memory for the scan's tests: uninstall entries, files, executables with version
// blocks, shortcuts, all through the fake platform.
#pragma once

#include <initializer_list>
#include <utility>

#include "binary_builders.h"
#include "inventory/inventory_scan.h"
#include "platform/fake/fake_platform.h"

namespace vq::testing {

constexpr TextView kUninstall = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// Where the 32-bit view of a 64-bit system really lies: the scan opens kUninstall with the 32-bit
// flag and finds the keys written here.
constexpr TextView kUninstall32 = u"SOFTWARE\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// Tests fill this by position, so a change in the order of the members would silently shift their
// values.
struct Values {
  Text name, version, publisher, icon, uninstall;
};

// Fill the machine first, then call Scan() or the single stages.
class FakeMachine : public FakePlatform {
 public:
  FakeMachine() {
    // Shortcuts for the scan belong below one of these four folders; each has its own path, so a
    // shortcut's folder is unambiguous.
    files.SetSpecialFolder(shell_folder::kStartMenu, u"C:\\users\\me\\Start Menu");
    files.SetSpecialFolder(shell_folder::kDesktopDirectory, u"C:\\users\\me\\Desktop");
    files.SetSpecialFolder(shell_folder::kCommonDesktopDirectory, u"C:\\users\\Public\\Desktop");
    files.SetSpecialFolder(shell_folder::kCommonStartMenu, u"C:\\ProgramData\\Start Menu");
  }

  // An uninstall subkey at its real location (`base` is kUninstall or kUninstall32).
  void Entry(RegRoot root, TextView base, TextView key, const Values& v) {
    const Text path = Text(base) + u"\\" + Text(key);
    registry.PutKey(root, path);
    // An empty string leaves the value out altogether, so a test can describe an entry that lacks
    // it.
    auto put = [&](TextView name, const Text& value) {
      if (!value.empty()) registry.PutText(root, path, name, value);
    };
    put(u"DisplayName", v.name);
    put(u"DisplayVersion", v.version);
    put(u"Publisher", v.publisher);
    put(u"DisplayIcon", v.icon);
    put(u"UninstallString", v.uninstall);
  }
  void Entry(TextView key, const Values& v) { Entry(RegRoot::LocalMachine, kUninstall, key, v); }

  // An executable file with its type and, when given, its version strings.
  void Exe(TextView path, bool is64, std::initializer_list<std::pair<Text, Text>> strings = {},
           std::array<std::uint16_t, 4> version = {1, 2, 3, 4}) {
    files.AddFile(path);
    executables.SetBinaryType(path, is64 ? binary_type::k64Bit : binary_type::k32Bit);
    VersionSpec recipe;
    recipe.fileVersion = version;
    recipe.translations = {{0x0409, 0x04B0}};
    // The table's name is the translation pair above written as hex digits; the two have to agree
    // for the strings to be found.
    recipe.tables = {{u"040904b0", {strings.begin(), strings.end()}}};
    executables.SetVersionBlock(path, BuildVersionBlock(recipe));
  }

  void Shortcut(TextView path, TextView target) {
    files.AddFile(path);
    executables.SetShortcutTarget(path, target);
  }

  // Each call uses a new InventoryScan, so nothing is carried over from an earlier one.
  std::vector<LocalProgram> Scan(InventoryRuleLookup rules = {}) {
    InventoryScan scan;
    scan.rules = std::move(rules);
    std::vector<LocalProgram> out;
    EXPECT_EQ(ScanInstalledPrograms(scan, out), 1);
    return out;
  }
};

// Gives the first exact match, or null. The pointer leads into `list` and is valid only while that
// vector lives unchanged.
inline const LocalProgram* Find(const std::vector<LocalProgram>& list, TextView name) {
  for (const auto& p : list)
    if (p.DisplayName == name) return &p;
  return nullptr;
}

}  // namespace vq::testing
