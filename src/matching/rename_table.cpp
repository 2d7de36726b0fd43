#include "matching/rename_table.h"

#include <system_error>

#include "base/files.h"
#include "base/xml.h"
#include "platform/platform.h"

namespace vq {
namespace {

// Appends unless the item repeats the list's last one: an entry that carries its fields over
// unchanged adds nothing a lookup could find, and must not add a copy of a long name.
template <typename T, typename Same>
void AppendNew(std::vector<T>& list, T item, Same same) {
  if (list.empty() || !same(list.back(), item)) list.push_back(std::move(item));
}

void Distribute(RenameTable& table) {
  const auto sameText = [](const Text& a, const Text& b) { return a == b; };
  const auto samePair = [](const RenamePair& a, const RenamePair& b) { return a.Name == b.Name && a.NameNew == b.NameNew; };
  const auto sameFix = [](const VersionFix& a, const VersionFix& b) {
    return a.Name == b.Name && a.Version == b.Version && a.Rversion == b.Rversion;
  };
  for (const RenameEntry& e : table.Entries) {
    const Text& type = e.Type.get();
    if (type == u"0") AppendNew(table.RenamePairs, {e.Name.get(), e.NameNew.get()}, samePair);
    else if (type == u"1") AppendNew(table.TwoPartNames, e.Name.get(), sameText);
    else if (type == u"2") AppendNew(table.FoldedNames, e.Name.get(), sameText);
    else if (type == u"3") AppendNew(table.VersionFixes, {e.Name.get(), e.Version.get(), e.Rversion.get()}, sameFix);
    else if (type == u"4") AppendNew(table.ExcludedNames, e.Name.get(), sameText);
  }
}

// The entries of the document in order; false when it holds more, or longer fields, than a
// table may.
bool ReadEntries(const xml::Document& doc, std::vector<RenameEntry>& entries) {
  // One working record for the whole file: a field without its element keeps the value of
  // the entry before, shared with it.
  RenameEntry working;
  for (const xml::Element entry : doc.Root().Children()) {
    if (entries.size() == kMaxRenameEntries) return false;
    for (const xml::Element field : entry.Children()) {
      const Text name = field.Name();
      SharedText* slot = name == u"Type"       ? &working.Type
                         : name == u"Name"     ? &working.Name
                         : name == u"NameNew"  ? &working.NameNew
                         : name == u"Version"  ? &working.Version
                         : name == u"Rversion" ? &working.Rversion
                                               : nullptr;
      if (!slot) continue;
      Text value = field.GetText();
      if (value.size() > kMaxRenameFieldChars) return false;
      *slot = std::move(value);
    }
    entries.push_back(working);
  }
  return true;
}

void ClearLists(RenameTable& table) {
  table.Entries.clear();
  table.RenamePairs.clear();
  table.TwoPartNames.clear();
  table.FoldedNames.clear();
  table.VersionFixes.clear();
  table.ExcludedNames.clear();
}

}  // namespace

std::filesystem::path RenameTablePath() {
  AppPaths* paths = CurrentPlatform().paths;
  if (!paths) return {};
  const std::filesystem::path folder = paths->ResourceFolder();
  // An empty folder stays empty: joined with "data" it would become a relative path, looked up in
  // the current directory.
  return folder.empty() ? folder : folder / "data" / "Velquist.xml";
}

void LoadRenameTable(RenameTable& table) {
  try {
    const std::filesystem::path path = RenameTablePath();
    std::error_code ec;
    table.Present = !path.empty() && std::filesystem::exists(path, ec);
    if (!table.Present) return;
    ClearLists(table);

    xml::Document doc;
    if (!doc.Load(path, kRenameTableReadLimit)) return;
    if (!ReadEntries(doc, table.Entries)) {
      table.Entries.clear();
      return;
    }
    Distribute(table);
  } catch (...) {
    ClearLists(table);  // out of memory halfway: no partial table
  }
}

}  // namespace vq
