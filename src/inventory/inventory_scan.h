// The scan of the installed programs: uninstall entries of every registry root and view,
// filtered and cleaned, matched with the Start Menu and Desktop shortcuts and the version
// resources of their executables, sorted by display name.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "base/text.h"
#include "inventory/executable_cache.h"
#include "inventory/local_program.h"

namespace vq {

// What the inventory needs of a program's rule: which file version text it takes and the
// executable to read beside the program's own.
struct InventoryRule {
  bool useNormFileVer = false;
  Text reserveExe;
};

// The rule of a program by its display name; none when no rule applies.
using InventoryRuleLookup = std::function<std::optional<InventoryRule>(const Text& displayName)>;

// One rule section as the inventory sees it.
struct InventoryRuleSection {
  Text name;
  bool useNormFileVer = false;
  Text reserveExe;
};

// The lookup over a rule set: the first section, in file order, whose lower-cased name occurs
// in the lower-cased display name.
InventoryRuleLookup MakeInventoryRuleLookup(std::vector<InventoryRuleSection> sections);

// The working object of one scan.
struct InventoryScan {
  int flag = 0;  // never set in this system
  std::vector<UninstallEntry> entries;
  std::vector<ShortcutRecord> shortcuts;
  std::vector<LocalProgram> programs;
  // The rule set the inventory sees (that of the previous check); empty: no rules yet.
  InventoryRuleLookup rules;
  ExecutableCache files;
  // Per shortcut, its trimmed lower-cased name without extension and product name, made once
  // for all programs.
  std::vector<std::pair<Text, Text>> shortcutKeys;
};

// Runs the five stages and replaces `out` with the programs sorted by display name. Always 1.
int ScanInstalledPrograms(InventoryScan& scan, std::vector<LocalProgram>& out);

// The stages, for the tests and the tools that show them one by one.
void ReadUninstallEntries(InventoryScan& scan, TextView bitness);
void FilterUninstallEntries(InventoryScan& scan);
void CollectShortcuts(InventoryScan& scan);
void ChooseExecutable(InventoryScan& scan, const UninstallEntry& entry, LocalProgram& program);

// The registry path text of an uninstall subkey.
Text UninstallRegPath(bool localMachine, TextView subkeyPath, bool nativeView);
// The bitness a display name tells ("Foo x64" -> 1, "Foo (32-bit)" -> 0), or -1.
int BitnessFromDisplayName(TextView displayName);
// The display icon as the scan cleans it (quotes, ",0", one "\..\").
Text CleanDisplayIcon(Text icon);
// The reserve executable of a rule as a path relative to the program's folder; empty when the
// value could reach outside that folder (absolute, with a drive, or with a ".." component).
Text SafeReserveExe(TextView reserveExe);

}  // namespace vq
