/*
 * Finds the executable behind each installed program. CollectShortcuts fills scan.shortcuts with
 * one record per target file and has to run before ChooseExecutable, which matches a program
 * against those records and writes paths, versions and bitness into it. Later steps overwrite
 * earlier ones: a matching shortcut replaces what the display icon gave, and a rule's reserve
 * executable replaces the versions again. File facts come through scan.files, so repeated
 * questions about a path are answered from its cache.
 */
#include <algorithm>
#include <unordered_set>

#include "inventory/inventory_scan.h"
#include "platform/platform.h"

namespace vq {
namespace {

// Shortcut roots, in the order they are searched.
constexpr int kShortcutRoots[] = {shell_folder::kStartMenu, shell_folder::kDesktopDirectory,
                                  shell_folder::kCommonDesktopDirectory, shell_folder::kCommonStartMenu};
// Folder links can form cycles; no real Start Menu is this deep or this large.
constexpr int kMaxDepth = 24;
constexpr std::size_t kMaxFolders = 100000;

// The name keeps its extension, and the folder is the number of the shortcut root, not the folder
// that directly holds the file.
struct Found {
  Text name;
  Text path;
  int folder;
};

// Goes depth first and appends in the order met, which later decides which of several shortcuts to
// one target is kept. The folder count is shared by all roots, so once it passes the limit every
// further call returns at once. A folder that cannot be listed is skipped and the search goes on.
void Search(const Text& folder, int root, int depth, std::size_t& folders, std::vector<Found>& found) {
  if (depth > kMaxDepth || ++folders > kMaxFolders) return;
  std::vector<FolderEntry> entries;
  if (!CurrentPlatform().files->ListFolder(folder, entries)) return;
  for (const FolderEntry& entry : entries) {
    if (entry.name == u"." || entry.name == u"..") continue;
    const Text path = folder + u"\\" + entry.name;
    if (entry.isFolder) {
      Search(path, root, depth + 1, folders, found);
      continue;
    }
    const std::size_t dot = entry.name.rfind(u'.');
    if (dot != npos && EqualsNoCase(TextView(entry.name).substr(dot + 1), u"lnk")) found.push_back({entry.name, path, root});
  }
}

// Matches anywhere in the name, so "Helper.lnk" is left out as well.
bool IsHelpOrUninstall(const Text& fileName) {
  const Text name = ToLower(fileName);
  return Contains(name, u"\u5378\u8F7D") || Contains(name, u"help") || Contains(name, u"uninstall");
}

// Keeps the trailing backslash so that a relative path can be appended directly: "C:\P\a.exe"
// gives "C:\P\". With a minSlash of 1, a path whose only backslash comes first gives an empty
// text.
Text FolderOf(TextView path, std::size_t minSlash) {
  const std::size_t slash = path.rfind(u'\\');
  if (slash == npos || slash < minSlash) return {};
  return Text(path.substr(0, slash + 1));
}

bool IsParentStep(TextView part) { return part == u".."; }

}  // namespace

// The returned function owns the sections, with their names lower-cased once here. The first
// section whose name occurs in the display name wins, so "foo tool norm" must stand before "foo
// tool" to have an effect.
InventoryRuleLookup MakeInventoryRuleLookup(std::vector<InventoryRuleSection> sections) {
  for (auto& section : sections) section.name = ToLower(section.name);
  return [sections = std::move(sections)](const Text& displayName) -> std::optional<InventoryRule> {
    const Text name = ToLower(displayName);
    for (const auto& section : sections)
      if (Contains(name, section.name)) return InventoryRule{section.useNormFileVer, section.reserveExe};
    return std::nullopt;
  };
}

// Gives a path relative to a program's folder, or an empty text when the value could lead
// elsewhere. One leading slash is dropped, so "\bin\app.exe" becomes "bin\app.exe", while
// "\\server\share\x.exe" still begins with a slash and is refused. A colon anywhere refuses drive
// paths, "c:x.exe" included.
Text SafeReserveExe(TextView reserveExe) {
  Text r(reserveExe);
  if (!r.empty() && (r.front() == u'\\' || r.front() == u'/')) r.erase(0, 1);
  if (r.empty() || r.front() == u'\\' || r.front() == u'/' || r.find(u':') != npos) return {};
  std::size_t start = 0;
  while (start <= r.size()) {
    std::size_t end = r.find_first_of(u"\\/", start);
    if (end == npos) end = r.size();
    // Whole parts are compared, so "..app.exe" passes as an ordinary name, and trimming makes " ..
    // " count as a parent step.
    if (IsParentStep(Trim(TextView(r).substr(start, end - start)))) return {};
    start = end + 1;
  }
  return r;
}

void CollectShortcuts(InventoryScan& scan) {
  std::vector<Found> found;
  std::size_t folders = 0;
  for (int root : kShortcutRoots) {
    const Text folder = CurrentPlatform().files->SpecialFolder(root);
    if (!folder.empty()) Search(folder, root, 0, folders, found);
  }
  std::unordered_set<Text> targets;
  for (const Found& f : found) {
    if (IsHelpOrUninstall(f.name)) continue;
    const Text target = CurrentPlatform().executables->GetShortcutsTargetPath(f.path);
    if (target.empty()) continue;
    const auto bitness = scan.files.Bitness(target);
    // A target without a known bitness is dropped before it enters the set of targets.
    if (!bitness) continue;
    // The first shortcut to a target wins, in the order of the roots; letter case does not make a
    // target different.
    if (!targets.insert(ToLower(target)).second) continue;
    const VersionFacts& v = scan.files.Versions(target);
    ShortcutRecord r;
    r.fileName = f.name;
    r.shortcutPath = f.path;
    r.targetPath = target;
    r.fileVersion = v.fileVersion;
    r.numericVersion = v.numericVersion;
    r.productVersion = v.productVersion;
    r.productName = v.productName;
    r.companyName = v.companyName;
    r.bitness = *bitness;
    r.folder = f.folder;
    scan.shortcuts.push_back(std::move(r));
  }
  auto& list = scan.shortcuts;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [](const ShortcutRecord& r) { return Contains(ToLower(r.productName), u"microsoft"); }),
             list.end());
}

void ChooseExecutable(InventoryScan& scan, const UninstallEntry& entry, LocalProgram& program) {
  // 1. The executable named by the display icon.
  const std::size_t slash = program.DisplayIcon.rfind(u'\\');
  if (!program.DisplayIcon.empty() && slash != npos) {
    const Text file = ToLower(TextView(program.DisplayIcon).substr(slash + 1));
    // The name tests come before Exists, so installers and uninstallers are not looked up.
    if (Contains(file, u"exe") && !Contains(file, u"unins") && !Contains(file, u"setup") &&
        scan.files.Exists(program.DisplayIcon)) {
      const VersionFacts& v = scan.files.Versions(program.DisplayIcon);
      program.FileVersion = v.numericVersion;
      program.ProductVersion = v.productVersion;
      program.ProductName = v.productName;
      program.CompanyName = v.companyName;
    }
  }

  // 2. The first shortcut that belongs to the program. An empty shortcut name or product name
  // would belong to every program, so it belongs to none.
  const Text d = ToLower(Trim(program.DisplayName));
  const Text i = ToLower(Trim(program.DisplayIcon));
  // The keys are built for the first program and reused for the rest. Only a change in the number
  // of shortcuts rebuilds them, so the list must be complete before the first call and its records
  // left unchanged.
  if (scan.shortcutKeys.size() != scan.shortcuts.size()) {
    scan.shortcutKeys.clear();
    for (const ShortcutRecord& r : scan.shortcuts)
      scan.shortcutKeys.emplace_back(ToLower(Trim(TextView(r.fileName).substr(0, r.fileName.rfind(u'.')))),
                                     ToLower(Trim(r.productName)));
  }
  const ShortcutRecord* match = nullptr;
  for (std::size_t k = 0; k < scan.shortcuts.size(); ++k) {
    const ShortcutRecord& r = scan.shortcuts[k];
    // An entry bitness of -1 means unknown and accepts a shortcut of either kind.
    if (entry.Bitness != -1 && entry.Bitness != r.bitness) continue;
    const auto& [n, p] = scan.shortcutKeys[k];
    // A shortcut name only has to occur in the display name or icon path: "foo editor" fits "foo
    // editor 2". A product name must equal the whole display name.
    if ((!n.empty() && (Contains(d, n) || Contains(i, n))) || (!p.empty() && d == p)) {
      match = &r;
      break;
    }
  }

  // 3. The program's rule.
  const std::optional<InventoryRule> rule = scan.rules ? scan.rules(program.DisplayName) : std::nullopt;
  const bool normFileVer = rule && rule->useNormFileVer;

  // 4. The shortcut's target is the executable.
  if (match) {
    // Step 5 reads DisplayIcon again, so after a match it sees the shortcut's target and not the
    // original icon.
    program.DisplayIcon = match->targetPath;
    program.FileVersion = normFileVer ? match->fileVersion : match->numericVersion;
    program.ShortcutPath = match->shortcutPath;
    program.ExeFullPath = match->targetPath;
    program.ExeFileVersion = match->fileVersion;
    program.ExeFileVersionByDigits = match->numericVersion;
    program.ProductVersion = match->productVersion;
    program.ProductName = match->productName;
    program.CompanyName = match->companyName;
    program.ShortcutFolder = match->folder;
    program.Bitness = match->bitness;
  }

  // 5. The rule's reserve executable, in the first candidate folder that holds it.
  if (!rule || rule->reserveExe.empty()) return;
  const Text r = SafeReserveExe(rule->reserveExe);
  if (r.empty()) return;
  std::vector<Text> folders;
  if (match) folders.push_back(FolderOf(match->targetPath, 1));
  const Text& icon = program.DisplayIcon;
  const std::size_t iconExe = icon.find(u".exe");
  if (!icon.empty() && !ContainsNoCase(icon, u"msiexec") && iconExe != npos && iconExe >= 1)
    folders.push_back(FolderOf(icon, 1));
  const Text& uninstall = program.UninstallString;
  const std::size_t uninstallExe = uninstall.find(u".exe");
  if (!uninstall.empty() && !ContainsNoCase(uninstall, u"msiexec") && uninstallExe != npos && uninstallExe > 0) {
    Text u = uninstall;
    if (!u.empty() && u.front() == u'"') u.erase(0, 1);
    const std::size_t exe = u.find(u".exe");
    if (exe != npos) u.resize(exe + 4);
    folders.push_back(FolderOf(u, 1));
  }
  for (const Text& folder : folders) {
    if (folder.empty()) continue;
    const Text path = folder + r;
    if (!scan.files.Exists(path)) continue;
    const VersionFacts& v = scan.files.Versions(path);
    // ProductName and CompanyName are not touched here and keep the values from the icon or the
    // shortcut.
    program.FileVersion = normFileVer ? v.fileVersion : v.numericVersion;
    program.ProductVersion = v.productVersion;
    program.ReserveExePath = path;
    return;
  }
}

}  // namespace vq
