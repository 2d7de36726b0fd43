/*
 * Turns the XML table in the resource folder into the lists of a RenameTable. LoadRenameTable asks
 * RenameTablePath for the file, empties the caller's table, collects the entries in document order
 * and only then lets Distribute copy them into the lists by type. Exceptions end inside
 * LoadRenameTable, so a caller learns the outcome from Present and the lists alone.
 */
#include "matching/rename_table.h"

#include <system_error>

#include "base/xml.h"
#include "platform/platform.h"

namespace vq {
namespace {

void Distribute(RenameTable& table) {
  for (const RenameEntry& e : table.Entries) {
    if (e.Type == u"0") table.RenamePairs.push_back({e.Name, e.NameNew});
    else if (e.Type == u"1") table.TwoPartNames.push_back(e.Name);
    else if (e.Type == u"2") table.FoldedNames.push_back(e.Name);
    else if (e.Type == u"3") table.VersionFixes.push_back({e.Name, e.Version, e.Rversion});
    else if (e.Type == u"4") table.ExcludedNames.push_back(e.Name);
  }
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
    // The error_code overload makes a failed lookup count as "not there" instead of throwing.
    table.Present = !path.empty() && std::filesystem::exists(path, ec);
    // Without a file the lists keep whatever the caller had in them.
    if (!table.Present) return;
    ClearLists(table);

    xml::Document doc;
    // Present stays true here, so a file that does not parse counts as a table without entries.
    if (!doc.Load(path)) return;
    // One working record for the whole file: a field without its element keeps the value of
    // the entry before.
    RenameEntry working;
    for (const xml::Element entry : doc.Root().Children()) {
      for (const xml::Element field : entry.Children()) {
        const Text name = field.Name();
        if (name == u"Type") working.Type = field.GetText();
        else if (name == u"Name") working.Name = field.GetText();
        else if (name == u"NameNew") working.NameNew = field.GetText();
        else if (name == u"Version") working.Version = field.GetText();
        else if (name == u"Rversion") working.Rversion = field.GetText();
      }
      table.Entries.push_back(working);
    }
    Distribute(table);
  } catch (...) {
    ClearLists(table);  // out of memory halfway: no partial table
  }
}

}  // namespace vq
