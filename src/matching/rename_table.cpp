#include "matching/rename_table.h"

#include <system_error>

#include "base/xml.h"
#include "platform/platform.h"

namespace vq {
namespace {

void Distribute(RenameTable& table) {
  for (const RenameEntry& e : table.Entries) {
    const Text& type = e.Type.get();
    if (type == u"0") table.RenamePairs.push_back({e.Name.get(), e.NameNew.get()});
    else if (type == u"1") table.TwoPartNames.push_back(e.Name.get());
    else if (type == u"2") table.FoldedNames.push_back(e.Name.get());
    else if (type == u"3") table.VersionFixes.push_back({e.Name.get(), e.Version.get(), e.Rversion.get()});
    else if (type == u"4") table.ExcludedNames.push_back(e.Name.get());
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
    if (!doc.Load(path)) return;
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
