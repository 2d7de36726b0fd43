#include <algorithm>
#include <unordered_set>

#include "inventory/inventory_scan.h"
#include "inventory/os_identification.h"
#include "platform/platform.h"

namespace vq {
namespace {

constexpr TextView kUninstallKey = u"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// The name buffer holds 255 characters with the terminator.
constexpr std::size_t kMaxSubkeyChars = 254;
constexpr std::size_t kValueBufferBytes = 255;
// Read in this order; a value that is missing or too long reads empty.
constexpr TextView kValueNames[] = {u"DisplayName", u"DisplayIcon", u"DisplayVersion", u"Publisher",
                                    u"UninstallString"};

// One walk over the Uninstall key: `view` is ORed into the access mask, and `nativeView` decides
// the recorded path and the starting bitness.
struct Pass {
  std::uint32_t view;
  RegRoot root;
  bool nativeView;
};

// The first entry read of a display name and version stays. Entries are told apart by both
// texts without regard to case, hashed and compared in place by their position in the list:
// no lower-cased key is made for each.
class FirstOfEach {
 public:
  explicit FirstOfEach(const std::vector<UninstallEntry>& entries) : seen_(64, Hash{&entries}, Same{&entries}) {}
  // True when the entry at `index` is the first of its name and version.
  bool Add(std::size_t index) { return seen_.insert(index).second; }

 private:
  static std::uint64_t Fold(TextView text, std::uint64_t hash) {
    for (const char16_t c : text) hash = (hash ^ ToLowerUnit(c)) * 0x100000001b3u;
    return hash;
  }
  struct Hash {
    const std::vector<UninstallEntry>* entries;
    std::size_t operator()(std::size_t i) const {
      const UninstallEntry& e = (*entries)[i];
      // The name's length keeps "ab" + "c" apart from "a" + "bc".
      return static_cast<std::size_t>(Fold(e.DisplayVersion, Fold(e.DisplayName, 0xcbf29ce484222325u) ^ e.DisplayName.size()));
    }
  };
  struct Same {
    const std::vector<UninstallEntry>* entries;
    bool operator()(std::size_t a, std::size_t b) const {
      const UninstallEntry &x = (*entries)[a], &y = (*entries)[b];
      return EqualsNoCase(x.DisplayName, y.DisplayName) && EqualsNoCase(x.DisplayVersion, y.DisplayVersion);
    }
  };
  std::unordered_set<std::size_t, Hash, Same> seen_;
};

void ReadPass(InventoryScan& scan, const Pass& pass, bool win64System, FirstOfEach& seen) {
  Registry& registry = *CurrentPlatform().registry;
  // Reading is all the scan does, so read access: it works without administrator rights.
  const std::uint32_t access = reg::kRead | pass.view;
  auto key = registry.OpenKey(pass.root, kUninstallKey, access);
  if (!key) return;
  // Kept from subkey to subkey: the name and the path are made in the same room each time.
  Text name, subkeyPath(kUninstallKey);
  subkeyPath.push_back(u'\\');
  const std::size_t nameAt = subkeyPath.size();
  for (std::uint32_t index = 0;; ++index) {
    if (scan.subkeysRead == kMaxUninstallSubkeys) {
      // Ask for one more only to tell whether any was left out.
      name.clear();
      const std::int32_t status = key->EnumSubkey(index, kMaxSubkeyChars, name);
      scan.uninstallCut = scan.uninstallCut || status == reg::kSuccess || status == reg::kMoreData;
      break;
    }
    name.clear();
    const std::int32_t status = key->EnumSubkey(index, kMaxSubkeyChars, name);
    if (status == reg::kNoMoreItems) break;
    // Any other failure than a name too long for the buffer would repeat for every index.
    if (status != reg::kSuccess && status != reg::kMoreData) break;
    if (status != reg::kSuccess || name.empty()) continue;
    ++scan.subkeysRead;
    // Below the uninstall key already open: one step, not a walk from the root.
    auto subkey = key->OpenSubkey(name, access);
    if (!subkey) continue;
    subkeyPath.resize(nameAt);
    subkeyPath += name;

    UninstallEntry entry;
    // A 32-bit system has one view; its paths are recorded as read.
    entry.RegPath = UninstallRegPath(pass.root == RegRoot::LocalMachine, subkeyPath, pass.nativeView || !win64System);
    entry.RegKeyName = name;
    Text values[std::size(kValueNames)];
    subkey->QueryTexts(kValueNames, std::size(kValueNames), kValueBufferBytes, values);
    entry.DisplayName = std::move(values[0]);
    entry.DisplayIcon = std::move(values[1]);
    entry.DisplayVersion = std::move(values[2]);
    entry.Publisher = std::move(values[3]);
    entry.UninstallString = std::move(values[4]);
    entry.Bitness = pass.nativeView ? -1 : 0;
    entry.NativeView = pass.nativeView ? 1 : 0;
    if (entry.DisplayName.empty()) continue;
    scan.entries.push_back(std::move(entry));
    if (!seen.Add(scan.entries.size() - 1)) scan.entries.pop_back();
  }
}

bool Unwanted(const UninstallEntry& e) {
  if (ContainsNoCase(e.DisplayName, u"microsoft") || ContainsNoCase(e.DisplayName, u"windows")) return true;
  if (e.DisplayIcon.empty() && e.UninstallString.empty()) return true;
  if (Contains(e.DisplayName, u"KB")) return true;
  if (!e.DisplayIcon.empty() && Contains(e.DisplayIcon, u"msiexec")) return true;
  if (e.DisplayIcon.empty() && !e.Publisher.empty() && Contains(e.Publisher, u"Microsoft")) return true;
  return false;
}

bool IsDigitOrDot(int c) { return IsDigit(c) || c == '.'; }

// Puts programs[order[0]], programs[order[1]], ... at positions 0, 1, ... in the list itself,
// each program moved along its cycle of the order (which is used up): a second list as large
// would be fresh memory for every scan.
void PutInOrder(std::vector<LocalProgram>& programs, std::vector<std::size_t>& order) {
  for (std::size_t start = 0; start < order.size(); ++start) {
    if (order[start] == start) continue;
    LocalProgram held = std::move(programs[start]);
    std::size_t at = start;
    for (std::size_t from = order[at]; from != start; from = order[at]) {
      programs[at] = std::move(programs[from]);
      order[at] = at;
      at = from;
    }
    programs[at] = std::move(held);
    order[at] = at;
  }
}

}  // namespace

Text UninstallRegPath(bool localMachine, TextView subkeyPath, bool nativeView) {
  const TextView root = localMachine ? u"HKEY_LOCAL_MACHINE\\" : u"HKEY_CURRENT_USER\\";
  constexpr TextView kView = u"Wow6432Node\\";
  // The scan's own subkeys: "Microsoft\\Windows" comes first right after "SOFTWARE\\" (the
  // root names hold neither), so the view's name goes there.
  std::size_t p = npos;
  if (!nativeView) {
    constexpr TextView kSoftware = u"SOFTWARE\\";
    if (subkeyPath.substr(0, kUninstallKey.size()) == kUninstallKey)
      p = root.size() + kSoftware.size();
  }
  Text path;
  path.reserve(root.size() + subkeyPath.size() + (nativeView ? 0 : kView.size()));
  path.append(root).append(subkeyPath);
  if (!nativeView) {
    if (p == npos) p = FindNoCase(path, u"microsoft\\windows");
    if (p != npos && p > 0) path.insert(p, kView);
  }
  return path;
}

int BitnessFromDisplayName(TextView displayName) {
  const Text t = Trim(displayName);
  // Only the first place of each token is looked at, and the first token that qualifies wins. In
  // "Foo 3264" the 32 is followed by a digit and fails, then the 64 at the end gives 1.
  for (TextView token : {TextView(u"32"), TextView(u"86"), TextView(u"64")}) {
    const std::size_t p = t.find(token);
    if (p == npos) continue;
    bool qualifies;
    // At the start a further character must follow that is neither digit nor dot: "64 Foo" gives
    // 1, "64" and "64.1 Foo" give -1. At the end nothing is checked, so "Foo 132" gives 0.
    if (p == 0)
      qualifies = t.size() > 2 && !IsDigitOrDot(CharAt(t, 2));
    else if (p + 2 == t.size())
      qualifies = true;
    else
      qualifies = !IsDigitOrDot(CharAt(t, p - 1)) && !IsDigitOrDot(CharAt(t, p + 2));
    if (qualifies) return token == u"64" ? 1 : 0;
  }
  return -1;
}

Text CleanDisplayIcon(Text icon) {
  if (icon.empty()) return icon;
  // Quotes go before the ",0" is looked for, so a quoted path followed by ",0" loses the ",0" but
  // keeps its quotes.
  if (icon.size() >= 2 && icon.front() == u'"' && icon.back() == u'"') icon = icon.substr(1, icon.size() - 2);
  if (icon.size() >= 2 && icon.compare(icon.size() - 2, 2, u",0") == 0) icon.resize(icon.size() - 2);
  const std::size_t p = icon.find(u"\\..\\");
  if (p != npos) {
    // Drops the folder in front of the first "\..\" only. For "C:\A\B\..\c.exe" p is 6 and slash
    // is 4, so "C:\A\" and "c.exe" are joined.
    const std::size_t slash = icon.rfind(u'\\', p == 0 ? 0 : p - 1);
    const Text before = (slash == npos || p == 0) ? Text() : icon.substr(0, slash + 1);
    icon = before + icon.substr(p + 4);
  }
  return icon;
}

Text DescribeUninstallCut(const InventoryScan& scan) {
  if (!scan.uninstallCut) return {};
  return u"the registry holds more than " + ToText(static_cast<int>(kMaxUninstallSubkeys)) +
         u" uninstall entries; those past them were not read";
}

void ReadUninstallEntries(InventoryScan& scan, TextView bitness) {
  scan.subkeysRead = 0;
  scan.uninstallCut = false;
  FirstOfEach seen(scan.entries);
  const bool win64System = bitness != u"32bit";
  if (win64System) {
    const Pass passes[] = {{reg::kWow64_64Key, RegRoot::CurrentUser, true},
                           {reg::kWow64_32Key, RegRoot::CurrentUser, false},
                           {reg::kWow64_32Key, RegRoot::LocalMachine, false},
                           {reg::kWow64_64Key, RegRoot::LocalMachine, true}};
    for (const Pass& pass : passes) ReadPass(scan, pass, true, seen);
  } else {
    const Pass passes[] = {{0, RegRoot::LocalMachine, false}, {0, RegRoot::CurrentUser, false}};
    for (const Pass& pass : passes) ReadPass(scan, pass, false, seen);
  }
}

void FilterUninstallEntries(InventoryScan& scan) {
  auto& entries = scan.entries;
  // Sweep A keeps the order of what stays, as removing from the last entry to the first does.
  entries.erase(std::remove_if(entries.begin(), entries.end(), Unwanted), entries.end());
  for (auto& e : entries) e.DisplayIcon = CleanDisplayIcon(std::move(e.DisplayIcon));
  for (auto& e : entries) {
    if (!ContainsNoCase(e.DisplayIcon, u".exe")) continue;
    // The file system ignores case, so the path is asked as written: the same file, found
    // without a search for its lower-cased name.
    Text unquoted;
    TextView icon = e.DisplayIcon;
    if (icon.find(u'"') != npos) {
      unquoted.assign(icon);
      unquoted.erase(std::remove(unquoted.begin(), unquoted.end(), u'"'), unquoted.end());
      icon = unquoted;
    }
    if (const auto bitness = scan.files.Bitness(icon)) e.Bitness = *bitness;
  }
}

int ScanInstalledPrograms(InventoryScan& scan, std::vector<LocalProgram>& out) {
  Text bitness;
  GetOsBitnessAndName(bitness);
  scan.entries.clear();
  scan.shortcuts.clear();
  scan.matcher.reset();
  scan.programs.clear();
  ReadUninstallEntries(scan, bitness);
  FilterUninstallEntries(scan);
  CollectShortcuts(scan);
  // Each entry's texts move into its program: the entries are not read again, and the
  // choice of the executable needs only their bitness.
  scan.programs.reserve(scan.entries.size());
  for (UninstallEntry& entry : scan.entries) {
    LocalProgram& p = scan.programs.emplace_back();
    p.RegPath = std::move(entry.RegPath);
    p.RegKeyName = std::move(entry.RegKeyName);
    p.DisplayName = std::move(entry.DisplayName);
    p.DisplayVersion = std::move(entry.DisplayVersion);
    p.Publisher = std::move(entry.Publisher);
    p.DisplayIcon = std::move(entry.DisplayIcon);
    p.UninstallString = std::move(entry.UninstallString);
    p.Bitness = entry.Bitness;
    p.NativeView = entry.NativeView;
    if (p.Bitness == -1) p.Bitness = BitnessFromDisplayName(p.DisplayName);
    ChooseExecutable(scan, entry, p);
    if (p.Bitness == -1) p.Bitness = 1;
  }
  // Ordinal order of the UTF-16 code units; equal names may come out in any order. The
  // positions are sorted, not the programs: each program then moves once, not at every step.
  std::vector<std::size_t> order(scan.programs.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&programs = scan.programs](std::size_t a, std::size_t b) {
    return OrdinalLess(programs[a].DisplayName, programs[b].DisplayName);
  });
  PutInOrder(scan.programs, order);
  // Handed over, not copied: the scan's list is not read again.
  out.swap(scan.programs);
  scan.programs.clear();
  return 1;
}

}  // namespace vq
