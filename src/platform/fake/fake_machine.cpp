/*
 * Answers file, folder, executable and shortcut queries from maps filled by the test. Adding a
 * path also adds the folders above it and lists each new entry in its parent, so listings follow
 * the order of adding. Lookups ignore case, and the call counters go up before the lookup, so
 * misses count too.
 */
#include "platform/fake/fake_machine.h"

#include "platform/version_block.h"

namespace vq {
namespace {

// Text without a backslash has no parent, which ends the climb in AddEntry: "C:\a\b.txt" gives
// "C:\a", then "C:", then nothing.
Text ParentOf(TextView path) {
  const std::size_t slash = path.rfind(u'\\');
  return slash == TextView::npos ? Text() : Text(path.substr(0, slash));
}

// Windows takes "/" for a separator too.
Text Normal(TextView path) {
  // "C:/Foo/" becomes "c:\foo", while a drive root such as "c:\" keeps its backslash because of
  // the length check.
  Text p = ToLower(path);
  for (auto& c : p)
    if (c == u'/') c = u'\\';
  while (p.size() > 3 && p.back() == u'\\') p.pop_back();
  return p;
}

}  // namespace

void FakeMachineFiles::AddEntry(TextView path, bool isFolder) {
  const Text key = Normal(path);
  // A known path is left as it is, so its parent never lists it twice and its first kind, file or
  // folder, stays.
  if (entries_.count(key)) return;
  entries_[key] = isFolder;
  const Text parent = ParentOf(path);
  if (parent.empty()) return;
  AddEntry(parent, true);
  // The key is normalised, but the listed name keeps the case it was added with.
  folders_[Normal(parent)].entries.push_back({Text(path.substr(path.rfind(u'\\') + 1)), isFolder});
}

void FakeMachineFiles::AddFile(TextView path) { AddEntry(path, false); }
void FakeMachineFiles::AddFolder(TextView path) { AddEntry(path, true); }

Text FakeMachineFiles::SpecialFolder(int csidl) {
  auto it = special_.find(csidl);
  return it == special_.end() ? Text() : it->second;
}

bool FakeMachineFiles::FileExists(TextView path) {
  ++existsCalls[ToLower(path)];
  // A wildcard pattern never counts as an existing file, even though the call is counted.
  if (path.find_first_of(u"*?") != TextView::npos) return false;
  return entries_.count(Normal(path)) != 0;
}

bool FakeMachineFiles::ListFolder(TextView folder, std::vector<FolderEntry>& entries) {
  auto it = folders_.find(Normal(folder));
  if (it == folders_.end()) {
    // A folder with nothing in it has an entry but no listing, so it succeeds with an empty list.
    // A file or an unknown path fails and leaves the caller's list untouched.
    auto entry = entries_.find(Normal(folder));
    if (entry == entries_.end() || !entry->second) return false;
    entries.clear();
    return true;
  }
  entries = it->second.entries;
  return true;
}

std::optional<std::uint32_t> FakeExecutables::QueryBinaryType(TextView path) {
  ++reads[ToLower(path)];
  auto it = types_.find(ToLower(path));
  if (it == types_.end()) return std::nullopt;
  return it->second;
}

std::unique_ptr<VersionResource> FakeExecutables::LoadVersionInfo(TextView path) {
  ++reads[ToLower(path)];
  auto it = blocks_.find(ToLower(path));
  if (it == blocks_.end()) return nullptr;
  return MakeVersionResource(it->second);
}

Text FakeExecutables::GetShortcutsTargetPath(TextView shortcutPath) {
  ++reads[ToLower(shortcutPath)];
  auto it = targets_.find(ToLower(shortcutPath));
  return it == targets_.end() ? Text() : it->second;
}

}  // namespace vq
