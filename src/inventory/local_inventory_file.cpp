/*
 * Saves the scanned programs as one XML file in the data folder of the current platform, so a
 * platform with paths must be in force. SaveLocalInventory builds the document in memory, with one
 * SoftwareInfo per program and in it one child per row of kInventoryElements, and then writes it
 * in one go.
 */
#include "inventory/local_inventory_file.h"

#include <filesystem>
#include <system_error>

#include "base/files.h"
#include "base/utf.h"
#include "base/xml.h"
#include "platform/platform.h"

namespace vq {

// Row order is element order in the file. More than 16 rows do not compile; fewer leave
// value-initialised ones at the end, which the save loop would still visit.
const std::array<InventoryElement, 16> kInventoryElements = {{
    {"RegPath", &LocalProgram::RegPath},
    {"RegKeyName", &LocalProgram::RegKeyName},
    {"DisplayName", &LocalProgram::DisplayName},
    {"DisplayVersion", &LocalProgram::DisplayVersion},
    {"DisplayIcon", &LocalProgram::DisplayIcon},
    {"Publisher", &LocalProgram::Publisher},
    {"UninstallString", &LocalProgram::UninstallString},
    {"ProductName", &LocalProgram::ProductName},
    {"FileVersion", &LocalProgram::FileVersion},
    {"ProductVersion", &LocalProgram::ProductVersion},
    {"CompanyName", &LocalProgram::CompanyName},
    {"ShortcutPath", &LocalProgram::ShortcutPath},
    {"ReserveExePath", &LocalProgram::ReserveExePath},
    {"ExeFullPath", &LocalProgram::ExeFullPath},
    {"ExeFileVersion", &LocalProgram::ExeFileVersion},
    {"ExeFileVersionByDigits", &LocalProgram::ExeFileVersionByDigits},
}};

bool SaveLocalInventory(const std::vector<LocalProgram>& programs) {
  namespace fs = std::filesystem;
  // Turns any exception into false, the same answer as for missing paths or an empty folder name.
  try {
    AppPaths* paths = CurrentPlatform().paths;
    const fs::path folder = paths ? paths->DataFolder() : fs::path();
    if (folder.empty()) return false;
    std::error_code ec;
    fs::create_directories(folder, ec);
    const fs::path file = folder / "LocalSoftwareInfo.xml";
    // The snapshot of an earlier check never outlives a check that found nothing. Otherwise
    // the new file replaces the old one whole, so a crash leaves one or the other.
    if (programs.empty()) return RemoveFile(file);

    xml::Document doc;
    xml::Element root = doc.CreateRoot(u"SoftwareList");
    for (const LocalProgram& program : programs) {
      xml::Element info = root.AppendChild(u"SoftwareInfo");
      // Empty fields are written too, so each program has the same 16 children.
      for (const InventoryElement& element : kInventoryElements)
        info.AppendChild(Utf8ToUtf16(element.name), program.*element.field);
    }
    return doc.Save(file);
  } catch (...) {
    return false;
  }
}

}  // namespace vq
