// The local inventory file: a snapshot of every scanned program, written on each check to
// "LocalSoftwareInfo.xml" in the data folder and never read back.
#pragma once

#include <array>
#include <vector>

#include "inventory/scan_records.h"

namespace vq {

// The sixteen elements of one "SoftwareInfo" element, in the file's own order (which is not
// the field order of LocalProgram).
struct InventoryElement {
  const char* name;
  Text LocalProgram::*field;
};
extern const std::array<InventoryElement, 16> kInventoryElements;

// Replaces "LocalSoftwareInfo.xml" in the data folder with one "SoftwareInfo" element per
// program, in list order. An empty list leaves no file; without a data folder nothing happens.
// True when the file on disk now matches the list (the check goes on either way). The list is
// only read: the caller's list is the snapshot, with no copy of it.
bool SaveLocalInventory(const std::vector<LocalProgram>& programs);

}  // namespace vq
