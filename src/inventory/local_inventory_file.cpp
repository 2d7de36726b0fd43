#include "inventory/local_inventory_file.h"

namespace vq {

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

}  // namespace vq
