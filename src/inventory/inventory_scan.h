// The scan of the installed programs: uninstall entries of every registry root and view,
// filtered and cleaned, matched with the Start Menu and Desktop shortcuts and the version
// resources of their executables, sorted by display name.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/text.h"
#include "inventory/executable_cache.h"
#include "inventory/scan_records.h"
#include "inventory/shortcut_matcher.h"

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

// How the search below one shortcut root went: what it searched and what it left out and why.
// Nothing a limit cuts is left out silently.
struct ShortcutSearchReport {
  int folder = 0;  // shell folder number of the root
  Text root;       // empty: the machine has no such folder
  std::size_t folders = 0;            // folders listed
  std::size_t shortcuts = 0;          // ".lnk" files found
  std::size_t unreadable = 0;         // folders that could not be listed
  std::size_t linksNotFollowed = 0;   // links out of the tree or into a drive mapping
  std::size_t foldersSeenBefore = 0;  // reached a second time (a link loop, two links to one folder)
  std::size_t otherMachines = 0;      // other Wine prefixes inside the tree
  std::size_t hiddenDotFolders = 0;   // hidden folders named ".*" (a home's configuration)
  std::size_t tooDeep = 0;            // folders below the depth limit, not searched
  bool budgetSpent = false;           // the folder limit ended the search of this root
  Text firstCut;                      // the first folder a limit left out
};

// The limits of the search below each root. No real Start Menu or desktop comes near them.
constexpr int kShortcutSearchMaxDepth = 64;
constexpr std::size_t kShortcutSearchMaxFolders = 20000;

// The uninstall subkeys one scan reads, over every root and view together. A machine holds some
// hundreds, a crowded one a few thousand; a registry made to hold more (a hostile registry file
// holds 600 000 in 92 MiB) would otherwise cost memory and time for each, and an inventory file
// of hundreds of MB. The subkeys past it are not read.
constexpr std::size_t kMaxUninstallSubkeys = 10000;

// The working object of one scan.
struct InventoryScan {
  int flag = 0;  // never set in this system
  std::vector<UninstallEntry> entries;
  std::size_t subkeysRead = 0;   // uninstall subkeys read, up to kMaxUninstallSubkeys
  bool uninstallCut = false;     // the limit left uninstall subkeys unread
  std::vector<ShortcutRecord> shortcuts;
  std::vector<ShortcutSearchReport> searches;  // one per shortcut root, in search order
  std::vector<LocalProgram> programs;  // built by the scan, then handed to the caller's list
  // The rule set the inventory sees (that of the previous check); empty: no rules yet.
  InventoryRuleLookup rules;
  ExecutableCache files;
  // The shortcut list indexed for matching, made once for all programs; made again when the
  // list is replaced.
  std::shared_ptr<const ShortcutMatcher> matcher;
  std::size_t matcherShortcuts = 0;
  // The lower-cased display name and icon of the program being matched, kept from program to
  // program for their room.
  Text matchName, matchIcon;
};

// The search of one root in a line, and what it left out ("" when nothing): for the verbose
// output of the front ends.
Text DescribeShortcutSearch(const ShortcutSearchReport& report);
Text DescribeShortcutSearchCuts(const ShortcutSearchReport& report);
// True when a limit, not a rule, left part of the root unsearched.
bool ShortcutSearchWasCut(const ShortcutSearchReport& report);
// What the uninstall limit left out, in a line ("" when nothing).
Text DescribeUninstallCut(const InventoryScan& scan);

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
