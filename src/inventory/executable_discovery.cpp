#include <algorithm>
#include <unordered_set>

#include "inventory/inventory_scan.h"
#include "platform/platform.h"

namespace vq {
namespace {

// Shortcut roots, in the order they are searched.
constexpr int kShortcutRoots[] = {shell_folder::kStartMenu, shell_folder::kDesktopDirectory,
                                  shell_folder::kCommonDesktopDirectory, shell_folder::kCommonStartMenu};

struct Found {
  Text name;
  Text path;
  Text target;
  int folder;
};

bool IsHelpOrUninstall(TextView name) {
  return Contains(name, u"\u5378\u8F7D") || ContainsNoCase(name, u"help") || ContainsNoCase(name, u"uninstall");
}

struct FolderIdHash {
  std::size_t operator()(const FolderId& id) const { return std::hash<std::uint64_t>()(id.volume * 0x9E3779B97F4A7C15ull ^ id.file); }
};

// One root's search. Folders are recognised by their identity, so a link loop or a second link
// to a folder costs one listing; the folders of every root count as visited for the others.
class RootSearch {
 public:
  RootSearch(const Text& root, ShortcutSearchReport& report, std::unordered_set<FolderId, FolderIdHash>& visited,
             std::vector<Found>& found)
      : root_(root), report_(report), visited_(visited), found_(found) {}

  // `folder` is the path of the folder to search, one text for the whole search: each step down
  // appends a name to it and cuts it back after. `entry` is the folder's entry in its parent's
  // listing; none for the root.
  void Search(Text& folder, int depth, const FolderEntry* entry = nullptr) {
    if (depth > kShortcutSearchMaxDepth) return Cut(folder, report_.tooDeep);
    if (report_.folders >= kShortcutSearchMaxFolders) {
      if (!report_.budgetSpent) Note(folder);
      report_.budgetSpent = true;
      return;
    }
    FolderListing listing;
    MachineFiles& files = *CurrentPlatform().files;
    if (!(entry ? files.ListSearchSubfolder(root_, folder, *entry, listing) : files.ListSearchFolder(root_, folder, listing))) {
      ++report_.unreadable;
      return;
    }
    if (listing.otherMachine) return void(++report_.otherMachines);
    if (listing.id && !visited_.insert(*listing.id).second) return void(++report_.foldersSeenBefore);
    ++report_.folders;
    const std::size_t end = folder.size();
    for (FolderEntry& sub : listing.entries) {
      if (sub.name == u"." || sub.name == u"..") continue;
      folder.append(1, u'\\').append(sub.name);
      if (sub.isFolder) {
        if (sub.linkNotFollowed)
          ++report_.linksNotFollowed;
        else if (sub.hiddenDotFolder)
          ++report_.hiddenDotFolders;
        else
          Search(folder, depth + 1, &sub);
      } else if (IsShortcut(sub.name)) {
        ++report_.shortcuts;
        // Help and uninstall shortcuts are never taken. The others are read now, while their
        // folder is the one just listed: the backend may open them relative to it.
        if (!IsHelpOrUninstall(sub.name)) Take(folder, sub);
      }
      folder.resize(end);
    }
  }

 private:
  static bool IsShortcut(TextView name) {
    const std::size_t dot = name.rfind(u'.');
    return dot != npos && EqualsNoCase(name.substr(dot + 1), u"lnk");
  }

  void Take(const Text& path, FolderEntry& shortcut) {
    Text target = CurrentPlatform().executables->GetListedShortcutsTargetPath(path, shortcut.native);
    if (!target.empty()) found_.push_back({std::move(shortcut.name), path, std::move(target), report_.folder});
  }

  void Note(const Text& folder) {
    if (report_.firstCut.empty()) report_.firstCut = folder;
  }
  void Cut(const Text& folder, std::size_t& counter) {
    Note(folder);
    ++counter;
  }

  const Text& root_;
  ShortcutSearchReport& report_;
  std::unordered_set<FolderId, FolderIdHash>& visited_;
  std::vector<Found>& found_;
};

// Keeps the trailing backslash so that a relative path can be appended directly: "C:\P\a.exe"
// gives "C:\P\". With a minSlash of 1, a path whose only backslash comes first gives an empty
// text.
Text FolderOf(TextView path, std::size_t minSlash) {
  const std::size_t slash = path.rfind(u'\\');
  if (slash == npos || slash < minSlash) return {};
  return Text(path.substr(0, slash + 1));
}

bool IsParentStep(TextView part) { return part == u".."; }

// The versions of the executable the display icon names, when it is one.
void TakeIconVersions(InventoryScan& scan, LocalProgram& program) {
  const std::size_t slash = program.DisplayIcon.rfind(u'\\');
  if (program.DisplayIcon.empty() || slash == npos) return;
  const TextView file = TextView(program.DisplayIcon).substr(slash + 1);
  if (!ContainsNoCase(file, u"exe") || ContainsNoCase(file, u"unins") || ContainsNoCase(file, u"setup") ||
      !scan.files.Exists(program.DisplayIcon))
    return;
  const VersionFacts& v = scan.files.Versions(program.DisplayIcon);
  program.FileVersion = v.numericVersion;
  program.ProductVersion = v.productVersion;
  program.ProductName = v.productName;
  program.CompanyName = v.companyName;
}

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

Text DescribeShortcutSearch(const ShortcutSearchReport& r) {
  Text line = u"shortcut folder " + ToText(r.folder) + u" ";
  if (r.root.empty()) return line + u"(none on this machine)";
  line += r.root + u": " + ToText(static_cast<long long>(r.folders)) + u" folders searched, " +
          ToText(static_cast<long long>(r.shortcuts)) + u" shortcuts";
  const Text cuts = DescribeShortcutSearchCuts(r);
  return cuts.empty() ? line : line + u"; not searched: " + cuts;
}

Text DescribeShortcutSearchCuts(const ShortcutSearchReport& r) {
  Text out;
  auto add = [&](std::size_t count, TextView what) {
    if (count == 0) return;
    if (!out.empty()) out += u", ";
    out += ToText(static_cast<long long>(count)) + u" " + Text(what);
  };
  add(r.unreadable, u"unreadable folders");
  add(r.linksNotFollowed, u"links out of the folder or into a drive mapping");
  add(r.foldersSeenBefore, u"folders reached a second time");
  add(r.otherMachines, u"other Wine prefixes");
  add(r.hiddenDotFolders, u"hidden dot-folders");
  add(r.tooDeep, u"folders deeper than " + ToText(kShortcutSearchMaxDepth) + u" levels");
  if (r.budgetSpent) out += Text(out.empty() ? u"" : u", ") + u"the rest after " +
                            ToText(static_cast<long long>(kShortcutSearchMaxFolders)) + u" folders";
  if (!r.firstCut.empty()) out += u" (first cut: " + r.firstCut + u")";
  return out;
}

bool ShortcutSearchWasCut(const ShortcutSearchReport& r) { return r.budgetSpent || r.tooDeep > 0; }

void CollectShortcuts(InventoryScan& scan) {
  std::vector<Found> found;
  std::unordered_set<FolderId, FolderIdHash> visited;
  scan.searches.clear();
  scan.matcher.reset();
  for (int root : kShortcutRoots) {
    ShortcutSearchReport& report = scan.searches.emplace_back();
    report.folder = root;
    report.root = CurrentPlatform().files->SpecialFolder(root);
    if (report.root.empty()) continue;
    Text folder = report.root;
    RootSearch(report.root, report, visited, found).Search(folder, 0);
  }
  // A target is known by its number in the cache, which compares the paths without regard to case.
  // Each shortcut adds at most one file to the cache: the numbers stay below this.
  std::vector<bool> targets(scan.files.Inspected() + found.size());
  scan.shortcuts.reserve(scan.shortcuts.size() + found.size());
  for (Found& f : found) {
    Text& target = f.target;
    const ExecutableCache::Facts& facts = scan.files.Inspect(target);
    const auto& bitness = facts.bitness;
    if (!bitness) continue;
    if (targets[facts.number]) continue;
    targets[facts.number] = true;
    const VersionFacts& v = facts.versions;
    ShortcutRecord r;
    // The found list is not read again: its texts move into the record.
    r.fileName = std::move(f.name);
    r.shortcutPath = std::move(f.path);
    r.targetPath = std::move(target);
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
                            [](const ShortcutRecord& r) { return ContainsNoCase(r.productName, u"microsoft"); }),
             list.end());
}

void ChooseExecutable(InventoryScan& scan, const UninstallEntry& entry, LocalProgram& program) {
  // 1. The first shortcut that belongs to the program. An empty shortcut name or product name
  // would belong to every program, so it belongs to none.
  ToLowerInto(TrimmedView(program.DisplayName), scan.matchName);
  ToLowerInto(TrimmedView(program.DisplayIcon), scan.matchIcon);
  if (!scan.matcher || scan.matcherShortcuts != scan.shortcuts.size()) {
    scan.matcher = std::make_shared<ShortcutMatcher>(scan.shortcuts);
    scan.matcherShortcuts = scan.shortcuts.size();
  }
  const std::size_t k = scan.matcher->FirstMatch(scan.matchName, scan.matchIcon, entry.Bitness);
  const ShortcutRecord* match = k == npos ? nullptr : &scan.shortcuts[k];

  // 2. Without one, the versions of the executable the display icon names: a shortcut's target
  // replaces all they tell (4).
  if (!match) TakeIconVersions(scan, program);

  // 3. The program's rule.
  const std::optional<InventoryRule> rule = scan.rules ? scan.rules(program.DisplayName) : std::nullopt;
  const bool normFileVer = rule && rule->useNormFileVer;

  // 4. The shortcut's target is the executable.
  if (match) {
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
    program.FileVersion = normFileVer ? v.fileVersion : v.numericVersion;
    program.ProductVersion = v.productVersion;
    program.ReserveExePath = path;
    return;
  }
}

}  // namespace vq
